// asset-sounds --assets DIR --out DIR [NAME...]
// Synthesises the sounds of DIR/sounds/sounds.json (all, or the named ones)
// into OUT/<name>.wav and prints one line per sound: name, seconds, RMS, peak.
#include "AssetCatalog.h"
#include "SoundSynth.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string assetsDir = "assets", outDir;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--assets") && i + 1 < argc) assetsDir = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) outDir = argv[++i];
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: asset-sounds --assets DIR --out DIR [NAME...]\n");
            return 2;
        } else only.push_back(argv[i]);
    }
    if (outDir.empty()) {
        std::fprintf(stderr, "usage: asset-sounds --assets DIR --out DIR [NAME...]\n");
        return 2;
    }
    try {
        assets::SoundSynth synth(assets::readJsonFile(assetsDir + "/sounds/sounds.json"));
        for (const std::string& name : only.empty() ? synth.names() : only) {
            assets::SoundResult r = synth.synthesize(name, outDir);
            std::printf("%-20s %6.3f s  RMS %6.2f dB  peak %6.2f dB  %s\n", r.name.c_str(), r.stats.seconds,
                        r.stats.rmsDb, r.stats.peakDb, r.phones.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "asset-sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
