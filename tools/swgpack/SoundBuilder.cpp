/*
 * Synthesises every sound of the catalog, reads the resulting WAV file back and stores it as MP3
 * or as raw float samples, whichever is smaller. The sounds are processed in parallel, each with
 * its own scratch folder and its own slot in the record and report lists, so the output follows
 * the synthesiser's order of names. Errors from any step are rethrown with the manifest and the
 * sound's name in front. Only mono 16-bit PCM gets through the whole chain.
 */
#include "SoundBuilder.h"

#include <lame/lame.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "Parallel.h"
#include "SoundSynth.h"

namespace fs = std::filesystem;

namespace swgpack {

namespace {

// Assembled byte by byte, so neither the host's byte order nor alignment matters: 44 AC 00 00 in
// hex reads as 44100.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) throw std::runtime_error(path + ": cannot write");
}

}  // namespace

// Walks the chunks after the 12-byte header, skips unknown ones and returns at the first data
// chunk. Samples stay interleaved if there are several channels.
SoundBuilder::Pcm SoundBuilder::readWav(const std::string& path) {
    const std::vector<uint8_t> b = slurp(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error(path + ": not a WAV file");
    Pcm pcm;
    int bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(b.data() + at + 4);
        const size_t body = at + 8;
        // Compared with the bytes that remain instead of adding to the offset; the loop condition
        // ensures that body lies within the file, so the subtraction cannot wrap.
        if (size > b.size() - body) throw std::runtime_error(path + ": truncated WAV chunk");
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            if (le16(b.data() + body) != 1) throw std::runtime_error(path + ": WAV is not integer PCM");
            pcm.channels = le16(b.data() + body + 2);
            pcm.rate = static_cast<int>(le32(b.data() + body + 4));
            bits = le16(b.data() + body + 14);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // The bit depth is still 0 until a format chunk has been read, so data that comes
            // before its format is rejected here as well.
            if (bits != 16 || pcm.channels < 1) throw std::runtime_error(path + ": WAV must be 16-bit PCM");
            // Scales to the range from -1 to just below 1: -32768 gives -1 and 16384 gives 0.5. An
            // odd last byte is ignored.
            for (size_t i = 0; i + 1 < size; i += 2)
                pcm.samples.push_back(static_cast<int16_t>(le16(b.data() + body + i)) / 32768.0f);
            return pcm;
        }
        // Chunks are padded to an even length that their size field does not count: a chunk of 5
        // bytes takes up 6.
        at = body + size + (size & 1);
    }
    throw std::runtime_error(path + ": WAV without data");
}

std::vector<uint8_t> SoundBuilder::encodeMp3(const Pcm& pcm, int kbps) {
    if (pcm.channels != 1) throw std::runtime_error("MP3 encoding takes mono sounds");
    // The deleter closes the encoder on every way out, including the throws below.
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    if (!lame) throw std::runtime_error("cannot start the MP3 encoder");
    lame_set_num_channels(lame.get(), 1);
    lame_set_in_samplerate(lame.get(), pcm.rate);
    // Setting the output rate equal to the input keeps the encoder from choosing another rate and
    // resampling.
    lame_set_out_samplerate(lame.get(), pcm.rate);
    lame_set_mode(lame.get(), MONO);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 2);
    lame_set_bWriteVbrTag(lame.get(), 1);  // carries the encoder delay and padding for gapless decoding
    if (lame_init_params(lame.get()) < 0) throw std::runtime_error("the MP3 encoder refused its settings");
    const int frames = static_cast<int>(pcm.samples.size());
    // LAME's worst case is 1.25 times the samples plus 7200 bytes; the rest leaves room for the
    // flush. 1000 samples reserve 24834 bytes.
    std::vector<uint8_t> out(size_t(frames) * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer_ieee_float(lame.get(), pcm.samples.data(), nullptr, frames, out.data(),
                                          static_cast<int>(out.size()));
    if (n < 0) throw std::runtime_error("MP3 encoding failed (" + std::to_string(n) + ")");
    // Flushing emits the frames still held in the encoder, appended after the n bytes already
    // written.
    const int tail = lame_encode_flush(lame.get(), out.data() + n, static_cast<int>(out.size()) - n);
    if (tail < 0) throw std::runtime_error("MP3 encoding failed at the end (" + std::to_string(tail) + ")");
    out.resize(size_t(n + tail));
    // The tag frame was written blank at the start; fill it in now that the lengths are known.
    std::vector<uint8_t> tag(4096);
    const size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), tag.data(), tagSize);
    return out;
}

std::vector<swg::SoundRecord> SoundBuilder::build(const assets::Catalog& catalog, const std::string& workDir, int jobs,
                                                  const std::string& keepDir, std::vector<SoundReport>* report) {
    const assets::SoundSynth synth(catalog.sounds);
    const std::vector<std::string> names = synth.names();
    std::vector<swg::SoundRecord> records(names.size());
    std::vector<SoundReport> reports(names.size());
    if (!keepDir.empty()) fs::create_directories(keepDir);
    const std::string manifest = catalog.root + "/sounds/sounds.json";
    parallelFor(names.size(), jobs, [&](size_t i) {
        // Each sound has a folder of its own: synthesis leaves files in it.
        const std::string dir = workDir + "/" + std::to_string(i);
        // Clears whatever an interrupted run left under the same index.
        fs::remove_all(dir);
        fs::create_directories(dir);
        try {
            const assets::SoundResult made = synth.synthesize(names[i], dir);
            const Pcm pcm = readWav(made.path);
            swg::SoundRecord& r = records[i];
            r.Name = names[i];
            r.SampleRate = static_cast<float>(pcm.rate);
            // Holds for every stored sound, because encodeMp3 throws on anything but one channel.
            r.Stereo = false;
            std::vector<uint8_t> mp3 = encodeMp3(pcm, Mp3Kbps);
            // Raw samples take 4 bytes each, so 1000 samples are stored as MP3 only below 4000
            // bytes. Very short sounds can end up raw because of the MP3's fixed overhead.
            r.Compressed = mp3.size() < pcm.samples.size() * sizeof(float);
            if (r.Compressed) r.Mp3 = std::move(mp3);
            else r.Samples = pcm.samples;
            // Uses pcm.samples after the record is filled, so the raw branch above has to copy
            // them, not move them. 22050 samples at 44100 Hz give 0.5 seconds.
            reports[i] = {names[i], double(pcm.samples.size()) / pcm.rate,
                          r.Compressed ? r.Mp3.size() : r.Samples.size() * 4, r.Compressed};
            // Must happen before the scratch folder is removed, since the WAV copy is taken from
            // there.
            if (!keepDir.empty()) {
                if (r.Compressed) writeFile(keepDir + "/" + names[i] + ".mp3", r.Mp3.data(), r.Mp3.size());
                else fs::copy_file(made.path, keepDir + "/" + names[i] + ".wav", fs::copy_options::overwrite_existing);
            }
        } catch (const std::exception& e) {
            fs::remove_all(dir);
            throw std::runtime_error(manifest + ": sound " + names[i] + ": " + e.what());
        }
        fs::remove_all(dir);
    });
    if (report) report->insert(report->end(), reports.begin(), reports.end());
    return records;
}

}  // namespace swgpack
