// The asset sources under assets/: everything the game looks up exists with
// the right kind and named children, every SVG parses, the string tables
// agree, the fonts cover their texts, and sound synthesis is repeatable.
#include "AssetCatalog.h"
#include "Process.h"
#include "SoundSynth.h"
#include "SvgPicture.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using assets::Catalog;
using kivo::RenderObjectData;

namespace {

// GULPO_SOURCE_DIR in the environment takes precedence over the ASSET_SOURCE_ROOT compiled in.
// Either one names the directory that holds assets/, not assets/ itself.
std::string assetsDir() {
    const char* src = std::getenv("GULPO_SOURCE_DIR");
    return std::string(src ? src : ASSET_SOURCE_ROOT) + "/assets";
}

// The sources are loaded once, on the first call, and shared read-only by the tests. If load()
// throws, the static stays uninitialised and the next test that asks tries again, so each of them
// reports the failure itself.
const Catalog& catalog() {
    static const Catalog c = Catalog::load(assetsDir());
    return c;
}

// Binary mode keeps the bytes as stored, which the comparison of WAV files needs. A file that
// cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(AssetSources, GameResourcesExist) {
    const Catalog& c = catalog();
    for (const char* t : {"base.pause", "base.sunbeam", "base.surface_gradient", "base.rock", "base.coin"})
        EXPECT_TRUE(c.pictures.count(t)) << t;
    for (const char* p : {"LetterChunks", "Bubbles", "ChainPieces"}) EXPECT_TRUE(c.particles.count(p)) << p;
    EXPECT_TRUE(c.fonts.count("chalkboardse-bold63"));
    EXPECT_FALSE(c.text("en", "Title").empty());

    std::set<std::string> sounds;
    for (const std::string& n : assets::SoundSynth(c.sounds).names()) sounds.insert(n);
    std::vector<std::string> wanted{"HungryFor", "SoHungry",  "NomNom", "BiteBiteBite", "EatEatEat",
                                    "Bite",      "Yuck",      "Oops",   "Everything",   "SynthHit",
                                    "Chain",     "CoinClink", "Drag",   "Locked"};
    // Adds 26 letters and 10 digits to the 14 names above, so 50 sounds are wanted.
    for (char ch = 'A'; ch <= 'Z'; ++ch) wanted.push_back(std::string(1, ch));
    for (char ch = '0'; ch <= '9'; ++ch) wanted.push_back(std::string(1, ch));
    // The synth reports full names, while the list holds bare ones: "A" is looked up as
    // "sounds.A".
    for (const std::string& n : wanted) EXPECT_TRUE(sounds.count("sounds." + n)) << "sounds." << n;
}

TEST(AssetSources, AnimationsHaveTheNamedChildrenTheGameUses) {
    struct Need {
        const char* anim;
        const char* child;
        // The object's Type has to be one of these, so a text child may be dynamic or static.
        std::set<uint32_t> kinds;
    };
    const std::set<uint32_t> text{RenderObjectData::TEXT_DYNAMIC, RenderObjectData::TEXT_STATIC};
    const std::set<uint32_t> image{RenderObjectData::IMAGE};
    const std::vector<Need> needs{
        {"Shark", "head_open", image},
        {"Shark", "head_closed", image},
        {"Shark", "fin", image},
        {"Shark", "tail", image},
        {"ThoughtBubble", "ThoughtLetter", text},
        {"LevelButton", "LevelName", text},
        {"LevelButton", "chains", image},
        {"LevelButton", "star1", {RenderObjectData::ANIM}},
        {"LevelButton", "star2", {RenderObjectData::ANIM}},
        {"LevelButton", "star3", {RenderObjectData::ANIM}},
        {"PauseDialog", "MenuButton", image},
        {"PauseDialog", "ResumeButton", image},
    };
    const Catalog& c = catalog();
    for (const Need& n : needs) {
        // ASSERT rather than EXPECT here and two lines on: at() would throw for a missing
        // animation, and a null result of find() would be dereferenced.
        ASSERT_TRUE(c.anims.count(n.anim)) << n.anim;
        const RenderObjectData* o = c.anims.at(n.anim).find(n.child);
        ASSERT_TRUE(o) << n.anim << " lacks " << n.child;
        EXPECT_TRUE(n.kinds.count(o->Type)) << n.anim << "." << n.child << " has the wrong kind";
    }
    for (const char* star : {"star1", "star2", "star3"}) {
        // The dataString() of an ANIM object names another animation in the catalog. This follows
        // star1 from LevelButton to that animation and looks there for the child "star", the same
        // two steps by which the browser probe counts stars. The loop above has already shown that
        // find(star) is not null.
        const auto& slot = c.anims.at(c.anims.at("LevelButton").find(star)->dataString());
        ASSERT_TRUE(slot.find("star")) << star << " holds no star";
    }
    ASSERT_TRUE(c.anims.count("Wave"));
    for (const char* container : {"scenery.Piling", "scenery.Coral1", "scenery.Coral2"}) {
        ASSERT_TRUE(c.anims.count(container)) << container;
        for (const char* slot : {"coin1", "coin2", "coin3"}) {
            const RenderObjectData* o = c.anims.at(container).find(slot);
            ASSERT_TRUE(o) << container << " lacks " << slot;
            // Only a SOCKET will do here; an image or text under the same name fails.
            EXPECT_EQ(o->Type, RenderObjectData::SOCKET) << container << "." << slot;
        }
    }
    // Named children have to be on screen in the first frame.
    for (const auto& [name, a] : c.anims) {
        if (name == "SharkBlink") continue;  // blinks only now and then
        const kivo::KivoAnimData& data = *a.data;
        for (size_t i = 0; i < data.RenderObjects.size(); ++i) {
            if (!data.RenderObjects[i].Name) continue;
            // One key in one layer is enough. Keys refer to objects by their index in
            // RenderObjects, so ObjID is compared with i, and a layer that has no span at frame 0
            // is passed over.
            bool keyed = false;
            for (size_t l = 0; l < data.Layers.size(); ++l)
                if (const kivo::FrameData* s = data.spanAt(l, 0))
                    for (const auto& k : s->Objects) keyed |= k.ObjID == i;
            EXPECT_TRUE(keyed) << name << "." << *data.RenderObjects[i].Name << " is not shown in frame 0";
        }
    }
}

TEST(AssetSources, EverySvgUnderArtParsesAndIsInTheManifest) {
    // Paths are made canonical on both sides, so that "art/../art/x.svg" and "art/x.svg" compare
    // equal. Being a set, it counts a file once even if several pictures use it.
    std::set<std::string> listed;
    for (const auto& [id, p] : catalog().pictures) listed.insert(fs::weakly_canonical(p.svgPath).string());
    int count = 0;
    for (const auto& e : fs::recursive_directory_iterator(assetsDir() + "/art")) {
        if (e.path().extension() != ".svg") continue;
        ++count;
        EXPECT_NO_THROW(assets::SvgPicture{e.path().string()}) << e.path();
        EXPECT_TRUE(listed.count(fs::weakly_canonical(e.path()).string())) << e.path() << " is in no page";
    }
    // The loop shows that each file found is listed; equal counts add the reverse. With 40 files
    // under art/ and 41 listed paths, one entry points to a file that is absent or lies elsewhere.
    EXPECT_EQ(count, int(listed.size()));
    // The counter-check to EXPECT_NO_THROW above: the constructor does throw for a file that is no
    // SVG.
    EXPECT_THROW(assets::SvgPicture{assetsDir() + "/strings/strings.json"}, std::runtime_error);
}

TEST(AssetSources, StringTablesHaveTheSameKeysInEveryLanguage) {
    const Catalog& c = catalog();
    auto keys = [&](const std::string& locale) {
        std::set<std::string> out;
        // Keys with a leading underscore, such as _parent, direct the loading and are no texts, so
        // they stay out of the comparison.
        for (const auto& [k, v] : c.strings[locale].items())
            if (k[0] != '_') out.insert(k);
        return out;
    };
    // Has to come before keys("en"): operator[] on a constant JSON object requires the key to
    // exist.
    for (const char* l : {"en", "de", "fr", "es"}) ASSERT_TRUE(c.strings.contains(l)) << l;
    const std::set<std::string> english = keys("en");
    for (const std::string& locale : c.locales()) {
        if (c.strings[locale].contains("_parent")) continue;  // inherits the rest
        EXPECT_EQ(keys(locale), english) << locale;
    }
}

TEST(AssetSources, FontsCoverTheirTextsAndTheirFilesHaveTheGlyphs) {
    const Catalog& c = catalog();
    for (const auto& [name, f] : c.fonts) {
        // Two inclusions are checked in turn: the characters of the font's texts, in every locale,
        // lie in its charset, and the charset lies in the glyphs of the font file. Together they
        // mean that no text needs a glyph the file lacks.
        std::set<char32_t> charset(f.charset.begin(), f.charset.end());
        for (const std::string& id : f.strings)
            for (const std::string& locale : c.locales())
                for (char32_t ch : assets::utf8ToUtf32(c.text(locale, id)))
                    EXPECT_TRUE(charset.count(ch)) << name << " lacks U+" << std::hex << unsigned(ch) << " of " << id;
        int count = 0;
        // Reads face 0 straight from the file, so the result does not depend on which fonts the
        // system has configured. The pattern returned belongs to the caller.
        FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(f.fontFile.c_str()), 0, nullptr, &count);
        ASSERT_TRUE(p) << f.fontFile << " (package " << f.package << ") cannot be read";
        // The character set remains the property of the pattern. It is not destroyed on its own,
        // and it must not be used after FcPatternDestroy, which is why the glyph loop comes first.
        FcCharSet* glyphs = nullptr;
        ASSERT_EQ(FcPatternGetCharSet(p, FC_CHARSET, 0, &glyphs), FcResultMatch);
        for (char32_t ch : charset)
            EXPECT_TRUE(FcCharSetHasChar(glyphs, ch)) << f.fontFile << " has no glyph U+" << std::hex << unsigned(ch);
        FcPatternDestroy(p);
    }
    // Munchies are capital letters and digits, set in the munchie font.
    const auto& munchie = c.fonts.at("chalkboardse-bold63").charset;
    for (char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        EXPECT_NE(munchie.find(char32_t(ch)), std::u32string::npos) << ch;
}

TEST(AssetSources, BrokenSourcesAreRefusedWithAClearMessage) {
    struct Case {
        const char* file;
        const char* content;
        const char* message;
    };
    // Each case overwrites one file in an otherwise intact copy of the assets, so the error can
    // only come from that file. The message is matched as a part of what() and need not be the
    // whole of it.
    const std::vector<Case> cases{
        {"anim/Wave.json", R"({"frames": 2, "objects": [{"id": "w", "kind": "image", "texture": "scenery.wave"}],
            "layers": [{"spans": [{"frame": 0, "keys": [{"object": "w"}], "tween": {}}]}]})",
         "a tweening span needs a following span"},
        {"anim/Wave.json", R"({"objects": [], "layers": [{"spans": [{"keys": [{"object": "nope"}]}]}]})",
         "unknown object \"nope\""},
        {"anim/Wave.json", R"({"objects": [{"id": "w", "kind": "image", "texture": "base.nothing"}], "layers": []})",
         "texture \"base.nothing\" is not in pages.json"},
        {"anim/Wave.json", "{ not json", "bad JSON"},
        {"particles/Bubbles.json", R"({"texture": "base.bubble", "config": {"numbr": 3}})",
         "unknown configuration key \"numbr\""},
    };
    // The process id keeps test processes running at the same time out of each other's directory.
    fs::path tmp = fs::temp_directory_path() / ("assets-test-" + std::to_string(::getpid()));
    for (const Case& k : cases) {
        // Starts each case afresh. Otherwise the broken Wave.json of one case would still be there
        // for the Bubbles case, and fs::copy without an overwrite option fails on files that
        // exist.
        fs::remove_all(tmp);
        fs::copy(assetsDir(), tmp, fs::copy_options::recursive);
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // disk before load() reads it.
        std::ofstream(tmp / k.file) << k.content;
        try {
            Catalog::load(tmp.string());
            // Not fatal, so the remaining cases still run and the directory is still removed.
            ADD_FAILURE() << k.file << " was accepted: " << k.content;
        } catch (const std::runtime_error& e) {
            // Only std::runtime_error is caught. The JSON library's own parse error is not derived
            // from it, so the "{ not json" case also requires the loader to translate that error.
            EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(k.file), std::string::npos) << e.what();
        }
    }
    fs::remove_all(tmp);
}

TEST(AssetSources, SoundsAreRepeatableTrimmedAndOfOneLoudness) {
    const Catalog& c = catalog();
    assets::SoundSynth synth(c.sounds);
    fs::path a = fs::temp_directory_path() / ("sounds-a-" + std::to_string(::getpid()));
    fs::path b = fs::temp_directory_path() / ("sounds-b-" + std::to_string(::getpid()));
    // Target and ceiling come from the same settings the synth is given, so changing the loudness
    // there needs no change here.
    double target = c.sounds["loudness"]["rmsDb"].get<double>();
    double ceiling = c.sounds["loudness"]["peakDb"].get<double>();
    for (const char* name : {"sounds.G", "sounds.CoinClink", "sounds.HungryFor"}) {
        assets::SoundResult first = synth.synthesize(name, a.string());
        // The same synth object runs twice, so state carried over from the first run would show up
        // as a difference too.
        assets::SoundResult second = synth.synthesize(name, b.string());
        EXPECT_EQ(slurp(first.path), slurp(second.path)) << name << " differs between runs";
        // With a ceiling of, say, -1 dB, a peak up to -0.95 passes here. A sound more than 0.5 dB
        // off the RMS target then passes below only if its peak is above -1.1.
        EXPECT_LE(first.stats.peakDb, ceiling + 0.05) << name;
        // The RMS target is met unless the peak ceiling held it back.
        EXPECT_TRUE(std::abs(first.stats.rmsDb - target) < 0.5 || first.stats.peakDb > ceiling - 0.1) << name;
        EXPECT_GT(first.stats.seconds, 0.15) << name;
    }
    // Trimmed: the first and last 20 ms already carry sound (untrimmed flite
    // output starts and ends with about 0.2 s of silence). The item names
    // keep more of theirs on purpose, so a phrase shows the default trim.
    for (const char* cut : {"0", "-0.02"}) {
        // A negative start counts from the end of the file, so "-0.02" selects the last 20 ms. The
        // -n discards the audio, and the stats effect prints to standard error, hence r.err.
        assets::ProcessResult r =
            assets::runChecked({"sox", (a / "sounds.HungryFor.wav").string(), "-n", "trim", cut, "0.02", "stats"});
        size_t at = r.err.find("RMS lev dB");
        ASSERT_NE(at, std::string::npos) << r.err;
        // The label "RMS lev dB" is 10 characters long, so the number follows at + 10; stod skips
        // the blanks before it. Complete silence is printed as -inf, which stod also reads and
        // which fails the comparison.
        EXPECT_GT(std::stod(r.err.substr(at + 10)), -45.0) << "silence left at " << cut;
    }
    fs::remove_all(a);
    fs::remove_all(b);
    // The unknown voice has to be refused by the constructor, before any sound is made.
    EXPECT_THROW(
        assets::SoundSynth(nlohmann::json::parse(R"({"sounds": [{"name": "x", "say": "hi", "voice": "nobody"}]})")),
        std::runtime_error);
}
