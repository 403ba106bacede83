// Uses an asset library the way the game does: reads it, binds it to a
// stage on a real headless window, builds a player of every animation and
// plays it through its frames, starts every particle effect, writes a line
// in every font, brings every sound to the mixer's rate, draws each frame,
// and unloads. Anything may be refused with a runtime::Error; nothing may
// crash, hang, exhaust memory or leave a registry entry behind.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>

#include "kivo/KivoLibrary.h"
#include "kivo/data/KivoAnimData.h"
#include "kivo/data/RenderObjectData.h"
#include "kivo/data/TextStyleData.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoStage.h"
#include "kivo/text/KivoFont.h"
#include "qob/L.h"
#include "qob/Localize.h"
#include "qob/Time.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/LaunchOptions.h"
#include "runtime/NativeApp.h"
#include "runtime/audio/Sound.h"

namespace {

// Frames a player is stepped through at most, spread over its length.
constexpr uint32_t MaxFramesVisited = 64;
// Animations played per input at most, spread over the library: a library
// may hold 65,535, each building players 32 deep, and playing every one
// would spend the fuzzer's time repeating the same work.
constexpr size_t MaxAnimationsPlayed = 64;

struct Scene {
    std::shared_ptr<kivo::KivoStage> Stage;
    std::unique_ptr<qob::Time> Clock;
};

Scene& scene() {
    static Scene s = [] {
        qob::Localize::PreferredLocales = std::vector<std::string>{"de-de", "de", "en"};
        qob::L::create();
        runtime::NativeApp& app = runtime::NativeApp::get();
        runtime::LaunchOptions options;
        options.headless = true;
        options.windowWidth = 64;
        options.windowHeight = 64;
        if (!app.start(options, "fuzz")) __builtin_trap();
        Scene made;
        bool ready = false;
        made.Stage = kivo::KivoStage::create(app, [&](const auto& context) { ready = bool(context); });
        for (int i = 0; i < 10 && !ready; ++i) app.runFrame();
        if (!ready) __builtin_trap();
        made.Clock = std::make_unique<qob::Time>(false);
        return made;
    }();
    return s;
}

void frame(Scene& s) {
    s.Clock->frameUpdate();
    runtime::NativeApp::get().runFrame();
    s.Stage->draw();
}

void playAnimations(Scene& s, const kivo::KivoLibrary& lib) {
    const size_t every = std::max<size_t>(1, lib.AnimData.size() / MaxAnimationsPlayed);
    size_t index = 0;
    for (const auto& [name, data] : lib.AnimData) {
        if (index++ % every != 0) continue;
        try {
            auto player = std::make_shared<kivo::KivoAnim>(data, s.Clock.get());
            s.Stage->addChild(player);
            const uint32_t step = std::max<uint32_t>(1, data->FrameLength / MaxFramesVisited);
            for (uint32_t f = 0; f < data->FrameLength; f += step) {
                player->gotoAndPlay(f);
                player->advance(data->FrameTime);
                player->getLocalBounds();
                s.Stage->draw();
            }
            s.Stage->removeChild(player.get());
        } catch (const runtime::Error&) {
        }
    }
}

void startEffects(Scene& s, const kivo::KivoLibrary& lib) {
    for (const auto& [name, effect] : lib.Particles) {
        try {
            auto emitter = std::make_shared<kivo::KivoEmitter>(effect, 0, s.Clock.get());
            s.Stage->addChild(emitter);
            for (int i = 0; i < 3; ++i) frame(s);
            s.Stage->removeChild(emitter.get());
        } catch (const runtime::Error&) {
        }
    }
}

void writeText(Scene& s, const kivo::KivoLibrary& lib) {
    for (const auto& [key, font] : lib.Fonts) {
        for (uint32_t kind : {kivo::RenderObjectData::TEXT_STATIC, kivo::RenderObjectData::TEXT_DYNAMIC}) {
            try {
                kivo::TextStyleData style;
                style.Font = font->Name;
                style.Size = font->Size;
                style.Style = font->Style;
                style.FontRegistryID = font->RegistryName;
                style.Width = 60;
                auto text = kivo::KivoBaseText::fromTextStyle(style, kind);
                text->setText(std::string("Hallo Welt 0123 \xc3\xa4\xe2\x82\xac"));
                s.Stage->addChild(text);
                text->getTextWidth();
                s.Stage->draw();
                s.Stage->removeChild(text.get());
            } catch (const runtime::Error&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene& s = scene();
    runtime::ByteArray bytes(data, size);
    try {
        kivo::KivoLibraryPtr lib = kivo::KivoLibrary::loadSWGBytes("Played", bytes);
        bool bound = false;
        lib->bind(*s.Stage, [&](bool) { bound = true; });
        for (int i = 0; i < 100 && !bound; ++i) runtime::NativeApp::get().runFrame();
        for (const auto& [name, sound] : lib->Sounds) sound->samples();
        playAnimations(s, *lib);
        startEffects(s, *lib);
        writeText(s, *lib);
    } catch (const runtime::Error&) {
    }
    s.Stage->removeChildren();
    if (auto lib = kivo::KivoLibrary::find("played")) lib->unload();
    if (!kivo::KivoLibrary::LoadedLibaries.empty() || qob::L::size() != 0) __builtin_trap();
    if (!kivo::KivoFont::Registry.empty()) __builtin_trap();
    return 0;
}
