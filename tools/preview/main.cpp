// asset-preview --assets DIR --out DIR [--no-sounds]
// Reads every asset source, synthesises the sounds into OUT/sounds, and
// renders the contact sheet (OUT/contact-sheet.png and one PNG per section).
#include "AssetCatalog.h"
#include "ContactSheet.h"
#include "SceneRenderer.h"
#include "SoundSynth.h"
#include "TextPainter.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

// Exits with 0 on success, 1 when a step throws and 2 for bad arguments. The contact sheet comes
// last because it takes the results gathered in the sound step.
int main(int argc, char** argv) {
    std::string assetsDir, outDir;
    bool sounds = true;
    // An unknown argument, or an option whose value is absent, reaches the last branch, which
    // clears both directories and ends the loop, so the check below prints the usage text.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--assets") && i + 1 < argc) assetsDir = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) outDir = argv[++i];
        else if (!std::strcmp(argv[i], "--no-sounds")) sounds = false;
        else assetsDir.clear(), outDir.clear(), i = argc;
    }
    if (assetsDir.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: asset-preview --assets DIR --out DIR [--no-sounds]\n");
        return 2;
    }
    try {
        assets::Catalog catalog = assets::Catalog::load(assetsDir);
        std::filesystem::create_directories(outDir);
        std::vector<assets::SoundResult> results;
        // With --no-sounds the results stay empty and the contact sheet is still written.
        if (sounds) {
            assets::SoundSynth synth(catalog.sounds);
            std::string soundDir = outDir + "/sounds";
            std::filesystem::create_directories(soundDir);
            for (const std::string& name : synth.names()) {
                results.push_back(synth.synthesize(name, soundDir));
                // This reference holds only until the next push_back, which may move the elements.
                const auto& r = results.back();
                std::printf("%-20s %6.3f s  RMS %6.2f dB  peak %6.2f dB  %s\n", r.name.c_str(), r.stats.seconds,
                            r.stats.rmsDb, r.stats.peakDb, r.say.c_str());
            }
        }
        // The painter keeps a reference to the catalog, so the catalog is declared before it and
        // destroyed after it.
        assets::TextPainter text(catalog);
        assets::SceneRenderer renderer(catalog, text, "en");
        assets::ContactSheet(catalog, renderer).write(outDir, results);
        std::printf("contact sheet: %s/contact-sheet.png\n", outDir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "asset-preview: %s\n", e.what());
        return 1;
    }
    return 0;
}
