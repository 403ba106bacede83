/*
 * Builds each WAV through a chain of intermediate files, with every step a separate flite or sox
 * process whose non-zero exit surfaces as an exception. The constructor checks the manifest first,
 * because the later const lookups index names and voices without testing for them. synthesize then
 * finds the entry, lets speak or generate produce shaped.wav, and uses measured lengths and levels
 * to choose the trim points and the gain. The manifest is the only state kept between calls;
 * everything else passes through files in the work folder.
 */
#include "SoundSynth.h"

#include "Process.h"

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using nlohmann::json;

namespace assets {

namespace {

// Six significant digits in the shorter notation: 22050 stays "22050", but 0.00001 becomes
// "1e-05", which is why trim positions go through seconds() instead.
std::string fmt(double v) {
    std::ostringstream s;
    s.precision(6);
    s << v;
    return s.str();
}

// A time for sox's trim, never in exponent form.
std::string seconds(double v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(5) << v;
    return s.str();
}

// Turns a JSON effect list into separate argv entries, so an effect and its parameters are
// separate elements, as in ["gain", -3]. An empty list is valid and adds no effect.
std::vector<std::string> args(const json& list, const std::string& where) {
    if (!list.is_array()) throw std::runtime_error(where + ": sox effects must be a list of texts");
    std::vector<std::string> out;
    for (const json& a : list) {
        if (a.is_string()) out.push_back(a.get<std::string>());
        else if (a.is_number()) out.push_back(fmt(a.get<double>()));
        else throw std::runtime_error(where + ": sox effect arguments are texts or numbers");
    }
    return out;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Reads "<label>  <number>" from sox stats output.
double statValue(const std::string& text, const std::string& label) {
    // Takes the first number after the first occurrence of the label. Digital silence is reported
    // as "-inf", which becomes a real infinity that callers have to test for.
    size_t at = text.find(label);
    if (at == std::string::npos) throw std::runtime_error("sox stats gave no \"" + label + "\"");
    std::istringstream in(text.substr(at + label.size()));
    std::string value;
    in >> value;
    if (value == "-inf") return -INFINITY;
    return std::stod(value);
}

}  // namespace

SoundSynth::SoundSynth(json manifest) : manifest_(std::move(manifest)) {
    if (!manifest_.is_object() || !manifest_.contains("sounds") || !manifest_["sounds"].is_array())
        throw std::runtime_error("sound manifest: needs a \"sounds\" list");
    for (const json& s : manifest_["sounds"]) {
        if (!s.contains("name") || !s["name"].is_string())
            throw std::runtime_error("sound manifest: a sound without a name");
        std::string name = s["name"].get<std::string>();
        if (name.empty() || name.find('/') != std::string::npos || name[0] == '.')
            throw std::runtime_error("sound manifest: \"" + name + "\" cannot name a file");
        bool spoken = s.contains("say"), effect = s.contains("parts");
        // Equal flags mean both keys or neither, so each accepted sound takes exactly one of the
        // two paths in synthesize.
        if (spoken == effect)
            throw std::runtime_error("sound manifest: " + name + " needs either \"say\" or \"parts\"");
        if (spoken) {
            std::string voice = s.value("voice", std::string());
            // When "voices" is absent, this non-const lookup yields null, which contains nothing,
            // so the sound is rejected here.
            if (!manifest_["voices"].contains(voice))
                throw std::runtime_error("sound manifest: " + name + " uses unknown voice \"" + voice + "\"");
        }
    }
}

std::vector<std::string> SoundSynth::names() const {
    std::vector<std::string> out;
    for (const json& s : manifest_["sounds"]) out.push_back(s["name"].get<std::string>());
    return out;
}

// The first entry wins if a name occurs twice. The reference points into manifest_ and lives no
// longer than this object.
const json& SoundSynth::entry(const std::string& name) const {
    for (const json& s : manifest_["sounds"])
        if (s["name"] == name) return s;
    throw std::runtime_error("sound manifest: no sound \"" + name + "\"");
}

std::vector<std::string> SoundSynth::soxBase() const {
    // -R: repeatable random numbers (noise, dither seeds); -D: no dither.
    return {"sox", "-R", "-D", "-V1"};
}

void SoundSynth::speak(const json& s, const std::string& out, const std::string& work) const {
    const json& v = manifest_["voices"][s["voice"].get<std::string>()];
    std::string raw = work + "/speech.wav";
    std::vector<std::string> flite{"flite", "-voice", v.value("voice", std::string("kal16"))};
    // A named copy is needed: items() only refers to its object, so iterating over a temporary
    // would dangle.
    const json settings = v.value("flite", json::object());
    for (const auto& [key, value] : settings.items()) append(flite, {"--setf", key + "=" + fmt(value.get<double>())});
    append(flite, {"-t", s["say"].get<std::string>(), "-o", raw});
    runChecked(flite);
    std::vector<std::string> sox = soxBase();
    // Order matters to sox: the rate, channel and bit-depth options apply to the file that follows
    // them, and effects come after the output file.
    append(sox, {raw, "-r", fmt(manifest_.value("rate", 22050)), "-c", "1", "-b", "16", out});
    append(sox, args(v.value("sox", json::array()), "voice"));
    runChecked(sox);
}

void SoundSynth::generate(const json& s, const std::string& out, const std::string& work) const {
    std::string rate = fmt(manifest_.value("rate", 22050));
    std::vector<std::string> partFiles;
    for (const json& part : s["parts"]) {
        std::string file = work + "/part" + std::to_string(partFiles.size()) + ".wav";
        std::vector<std::string> sox = soxBase();
        append(sox, {"-n", "-r", rate, "-c", "1", "-b", "16", file});
        append(sox, args(part.value("sox", json::array()), s["name"].get<std::string>()));
        // All parts start together in the mix, so a later start is made by prepending silence:
        // "at" 0.25 puts a quarter second in front of this part.
        double at = part.value("at", 0.0);
        if (at > 0) append(sox, {"pad", fmt(at)});
        runChecked(sox);
        partFiles.push_back(file);
    }
    if (partFiles.empty()) throw std::runtime_error(s["name"].get<std::string>() + ": an effect needs parts");
    std::vector<std::string> sox = soxBase();
    // sox refuses to mix fewer than two inputs, so a single part is passed through as an ordinary
    // input.
    if (partFiles.size() > 1) sox.push_back("-m");
    append(sox, partFiles);
    sox.push_back(out);
    append(sox, args(s.value("sox", json::array()), s["name"].get<std::string>()));
    runChecked(sox);
}

SoundStats SoundSynth::measure(const std::string& path) {
    SoundStats st;
    ProcessResult info = runChecked({"sox", "--i", "-D", path});
    st.seconds = std::stod(info.out);
    // The stats effect prints its report on standard error, hence stats.err below, while the
    // length above comes from standard output.
    ProcessResult stats = runChecked({"sox", path, "-n", "stats"});
    st.rmsDb = statValue(stats.err, "RMS lev dB");
    st.peakDb = statValue(stats.err, "Pk lev dB");
    return st;
}

// Work file names are the same for every sound, so calls sharing an outDir must not overlap.
SoundResult SoundSynth::synthesize(const std::string& name, const std::string& outDir) const {
    const json& s = entry(name);
    std::string work = outDir + "/work";
    fs::create_directories(work);
    std::string shaped = work + "/shaped.wav", trimmed = work + "/trimmed.wav";
    if (s.contains("say")) speak(s, shaped, work);
    else generate(s, shaped, work);

    // Trim silence at both ends, keeping a few milliseconds around the sound so
    // that soft onsets (plosive bursts) and decays (final fricatives) survive.
    // A voice may keep more of the silence around its words than the default.
    json trim = manifest_.value("trim", json::object());
    // Voice keys override the manifest's trim settings one by one; keys the voice leaves out keep
    // their general values.
    if (s.contains("say"))
        trim.update(manifest_["voices"][s["voice"].get<std::string>()].value("trim", json::object()));
    std::string level = trim.value("threshold", std::string("0.5%"));
    std::string hold = fmt(trim.value("hold", 0.01));
    const double keepBefore = trim.value("keepBefore", 0.0), keepAfter = trim.value("keepAfter", 0.0);
    const std::string lead = work + "/lead.wav", core = work + "/core.wav";
    std::vector<std::string> sox = soxBase();
    append(sox, {shaped, lead, "silence", "1", hold, level});
    runChecked(sox);
    sox = soxBase();
    // The silence effect as used here cuts only from the front, so the sound is reversed, cut and
    // reversed back to remove its tail.
    append(sox, {lead, core, "reverse", "silence", "1", hold, level, "reverse"});
    runChecked(sox);
    // lead.wav and core.wav serve only to measure the cuts; the final trim goes back to shaped.wav
    // so the kept margins are original audio. With lengths 1.0, 0.8 and 0.7, the cuts are 0.2 and
    // 0.1; margins of 0.02 and 0.05 then give 0.18 to 0.95.
    const double whole = measure(shaped).seconds, afterLead = measure(lead).seconds;
    const double leadCut = whole - afterLead, tailCut = afterLead - measure(core).seconds;
    const double start = std::max(0.0, leadCut - keepBefore);
    const double end = std::min(whole, whole - tailCut + keepAfter);
    sox = soxBase();
    // The "=" makes the end a position counted from the start of the file; without it sox would
    // count from the trim's start.
    append(sox, {shaped, trimmed, "trim", seconds(start), "=" + seconds(end)});
    runChecked(sox);
    SoundStats before = measure(trimmed);
    // An infinite RMS level has to stop here, since the gain computed from it would be infinite
    // too.
    if (before.seconds <= 0 || !std::isfinite(before.rmsDb))
        throw std::runtime_error(name + ": nothing left after trimming silence");

    // One loudness for all (a sound may ask for its own): reach the RMS
    // target unless the peak would clip.
    const json loud = s.value("loudness", manifest_.value("loudness", json::object()));
    // A sound's own "loudness" replaces the manifest's object whole, so a key it omits falls back
    // to the defaults here. With RMS -24 and peak -5, the target asks for +6 dB but the ceiling
    // allows +4, so the result stays at about -20 dB RMS.
    double gain = loud.value("rmsDb", -18.0) - before.rmsDb;
    gain = std::min(gain, loud.value("peakDb", -1.0) - before.peakDb);
    SoundResult r;
    r.name = name;
    r.path = outDir + "/" + name + ".wav";
    sox = soxBase();
    // Short fades, 3 ms in and 10 ms out, avoid clicks at the cut edges; "-0" stands for the end
    // of the audio. They follow the gain, so the levels are measured again on the finished file.
    append(sox, {trimmed, r.path, "gain", fmt(gain), "fade", "q", "0.003", "-0", "0.01"});
    runChecked(sox);
    r.stats = measure(r.path);
    if (s.contains("say")) {
        r.say = s["say"].get<std::string>();
        const json& v = manifest_["voices"][s["voice"].get<std::string>()];
        // "-ps" prints the phones and "-o none" suppresses audio output, so this run only collects
        // text.
        ProcessResult ps =
            runChecked({"flite", "-voice", v.value("voice", std::string("kal16")), "-ps", "-t", r.say, "-o", "none"});
        r.phones = ps.out;
        while (!r.phones.empty() && std::isspace(static_cast<unsigned char>(r.phones.back()))) r.phones.pop_back();
        // Inner line breaks become spaces, so the phones fit on one line of a report.
        for (char& c : r.phones)
            if (c == '\n') c = ' ';
    }
    // Reached only on success; after an exception the intermediate files stay in place.
    fs::remove_all(work);
    return r;
}

}  // namespace assets
