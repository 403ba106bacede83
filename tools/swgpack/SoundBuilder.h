#pragma once
// Sounds from assets/sounds/sounds.json: each is synthesised as the preview
// does (flite and sox, see SoundSynth), then encoded as mono MP3 (with the
// encoder-delay tag, so players start on the first sample) unless the raw
// float samples come out smaller.

#include <string>
#include <vector>

#include "AssetCatalog.h"
#include "tools/swg/SwgRecords.h"

namespace swgpack {

struct SoundReport {
    std::string name;
    double seconds = 0;
    size_t bytes = 0;
    bool mp3 = true;
};

class SoundBuilder {
public:
    // Speech stays clear at this rate for mono 22.05 kHz.
    static constexpr int Mp3Kbps = 64;

    // workDir holds each sound's intermediate files while it is made; with
    // keepDir non-empty, the stored form of every sound is also written
    // there (<name>.mp3 or <name>.wav) for listening and checks.
    static std::vector<swg::SoundRecord> build(const assets::Catalog& catalog, const std::string& workDir, int jobs,
                                               const std::string& keepDir = "",
                                               std::vector<SoundReport>* report = nullptr);

    // 16-bit PCM WAV samples as floats in [-1, 1); rate and channels from the header.
    struct Pcm {
        int rate = 0, channels = 0;
        std::vector<float> samples;
    };
    static Pcm readWav(const std::string& path);
    static std::vector<uint8_t> encodeMp3(const Pcm& pcm, int kbps);
};

}  // namespace swgpack
