#pragma once
// Turns the sound manifest (assets/sounds/sounds.json) into WAV files.
// Spoken sounds: flite reads the text with the sound's voice, sox shapes it.
// Effects: sox generates each part from nothing, the parts are mixed.
// Every sound is then trimmed of silence at both ends and brought to one
// loudness (an RMS target, limited by a peak ceiling). sox runs in its
// repeatable mode without dither, so the same manifest gives the same bytes.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace assets {

struct SoundStats {
    double seconds = 0;
    double rmsDb = 0;
    double peakDb = 0;
};

struct SoundResult {
    std::string name;
    std::string path;
    std::string say;     // spoken text, empty for effects
    std::string phones;  // the phones flite chose for the text
    SoundStats stats;
};

class SoundSynth {
public:
    // Throws std::runtime_error when the manifest is malformed.
    explicit SoundSynth(nlohmann::json manifest);

    std::vector<std::string> names() const;
    // Writes <outDir>/<name>.wav; temporary files go to <outDir>/work.
    SoundResult synthesize(const std::string& name, const std::string& outDir) const;

    // Length and levels of a sound file, from `sox --i` and `sox stats`.
    static SoundStats measure(const std::string& path);

private:
    const nlohmann::json& entry(const std::string& name) const;
    void speak(const nlohmann::json& entry, const std::string& out, const std::string& work) const;
    void generate(const nlohmann::json& entry, const std::string& out, const std::string& work) const;
    std::vector<std::string> soxBase() const;

    nlohmann::json manifest_;
};

}  // namespace assets
