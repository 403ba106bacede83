/*
 * Loads the catalog once, then fills one library record from it in a fixed order: pictures, fonts,
 * animations with particle effects and locales, and finally sounds if they are wanted. The stages
 * share only the read-only catalog and the options, and each writes its own sections of the
 * record. A Stage brackets each step, timing it and passing one line to the progress callback. Any
 * exception passes straight out of build, so a caller gets either a full record or none.
 */
#include "LibraryBuilder.h"

#include <chrono>
#include <cstdio>

#include "FontBuilder.h"
#include "PictureBuilder.h"
#include "SoundBuilder.h"

namespace swgpack {

namespace {

// The clock starts at construction, so a Stage has to be created just before the work it measures.
// It holds the callback by reference and must not outlive it.
class Stage {
public:
    Stage(const LibraryBuilder::Progress& progress, std::string name)
        : progress_(progress), name_(std::move(name)), start_(std::chrono::steady_clock::now()) {}
    void done(const std::string& summary) const {
        // Calling an empty std::function throws, and build's default progress is empty, so this
        // check is what allows silent builds.
        if (!progress_) return;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        char t[32];
        std::snprintf(t, sizeof t, " (%.2f s)", s);
        progress_(name_ + ": " + summary + t);
    }

private:
    const LibraryBuilder::Progress& progress_;
    std::string name_;
    std::chrono::steady_clock::time_point start_;
};

// Takes a ratio rather than a percentage: 0.873 becomes "87%".
std::string percent(double ratio) {
    char t[16];
    std::snprintf(t, sizeof t, "%.0f%%", ratio * 100);
    return t;
}

}  // namespace

std::vector<swg::AnimationRecord> LibraryBuilder::animations(const assets::Catalog& catalog) {
    std::vector<swg::AnimationRecord> out;
    for (const auto& [name, anim] : catalog.anims) out.push_back({name, anim.data});
    return out;
}

// The effect's configuration is flattened to text by dump(), so the record carries it as a string
// and not as a tree.
std::vector<swg::ParticleRecord> LibraryBuilder::particles(const assets::Catalog& catalog) {
    std::vector<swg::ParticleRecord> out;
    for (const auto& [name, effect] : catalog.particles) out.push_back({name, effect.texture, effect.config.dump()});
    return out;
}

// Makes one record per locale. The checks stop at the first bad entry and name its locale, so a
// partly read table is never returned.
std::vector<swg::LocaleRecord> LibraryBuilder::locales(const assets::Catalog& catalog) {
    std::vector<swg::LocaleRecord> out;
    const std::string file = catalog.root + "/strings/strings.json";
    for (const auto& [locale, table] : catalog.strings.items()) {
        if (!table.is_object())
            throw std::runtime_error(file + ": locale " + locale + ": must map string IDs to texts");
        swg::LocaleRecord r;
        r.Name = locale;
        for (const auto& [key, value] : table.items()) {
            // This test has to come before the underscore test below, which would otherwise drop
            // the parent as a note. The parent is looked up in the whole file, so it may stand
            // after the locale that names it.
            if (key == "_parent") {
                if (!value.is_string() || !catalog.strings.contains(value.get<std::string>()))
                    throw std::runtime_error(file + ": locale " + locale + ": \"_parent\" names no locale of the file");
                r.Parent = value.get<std::string>();
                continue;
            }
            // Skipped before the type check, so a note may hold any JSON value. Empty keys are
            // dropped too.
            if (key.empty() || key[0] == '_') continue;  // notes for translators
            if (!value.is_string())
                throw std::runtime_error(file + ": locale " + locale + ": string " + key + " must be a text");
            r.Strings.emplace_back(key, value.get<std::string>());
        }
        out.push_back(std::move(r));
    }
    return out;
}

swg::LibraryRecord LibraryBuilder::build(const BuildOptions& options, const Progress& progress) {
    swg::LibraryRecord lib;
    Stage read(progress, "sources");
    const assets::Catalog catalog = assets::Catalog::load(options.assets);
    read.done(std::to_string(catalog.pictures.size()) + " pictures, " + std::to_string(catalog.fonts.size()) +
              " fonts, " + std::to_string(catalog.anims.size()) + " animations, " +
              std::to_string(catalog.particles.size()) + " particle effects");

    Stage pictures(progress, "pictures");
    std::vector<PageReport> pages;
    lib.TexturePages = PictureBuilder::build(catalog, options.jobs, &pages);
    std::string summary;
    for (const PageReport& p : pages)
        summary += (summary.empty() ? "" : ", ") + p.name + " " + std::to_string(p.width) + "x" +
                   std::to_string(p.height) + " " + std::to_string(p.pictures) + " pictures " + percent(p.fill);
    pictures.done(summary);

    Stage fonts(progress, "fonts");
    std::vector<FontReport> fontReport;
    lib.Fonts = FontBuilder::build(catalog, options.jobs, &fontReport);
    // The string is shared with the pictures stage, whose text would otherwise lead the font line.
    summary.clear();
    for (const FontReport& f : fontReport)
        summary += (summary.empty() ? "" : ", ") + f.registryName + " " + std::to_string(f.glyphs) + " glyphs " +
                   std::to_string(f.kernings) + " kerning pairs";
    fonts.done(summary);

    Stage anims(progress, "animations");
    lib.Animations = animations(catalog);
    lib.Particles = particles(catalog);
    lib.Locales = locales(catalog);
    anims.done(std::to_string(lib.Animations.size()) + " animations, " + std::to_string(lib.Particles.size()) +
               " particle effects, " + std::to_string(lib.Locales.size()) + " locales");

    // When sounds are off, lib.Sounds keeps its default state and no progress line is sent for
    // them.
    if (options.sounds) {
        Stage sounds(progress, "sounds");
        std::vector<SoundReport> soundReport;
        lib.Sounds = SoundBuilder::build(catalog, options.workDir, options.jobs, options.soundDir, &soundReport);
        size_t bytes = 0, mp3 = 0;
        double seconds = 0;
        for (const SoundReport& s : soundReport) {
            bytes += s.bytes;
            mp3 += s.mp3;
            seconds += s.seconds;
        }
        char t[96];
        // The size is divided as an integer, so 2047 bytes show as 1 KiB.
        std::snprintf(t, sizeof t, "%zu sounds (%zu MP3), %.1f s, %zu KiB", soundReport.size(), mp3, seconds,
                      bytes / 1024);
        sounds.done(t);
    }
    return lib;
}

}  // namespace swgpack
