// Advancing and drawing 200 animation players per frame on the headless
// context. Each plays a 24-frame, 24 fps animation of three images of one
// transparent page (as the game's are): a body holding still, a fin
// tweening back and forth with rotation and colour, and an eye that blinks
// by a key span. The players run on one
// clock at 60 updates a second, so frames advance on about two of every
// five updates, as in the game.
// Counters: main-thread CPU ns per player per frame (clock update, routing
// and draw), the clock update alone, and heap allocations per steady-state
// frame (must be 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/HeadlessStage.h"
#include "bench/support/ThreadClock.h"
#include "kivo/KivoLibrary.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoStage.h"
#include "qob/Time.h"
#include "runtime/ByteArray.h"
#include "runtime/NativeApp.h"
#include "runtime/image/BitmapData.h"

namespace {

constexpr int kPlayers = 200;

using benchsupport::threadCpuNs;

kivo::ObjectKeyData key(uint32_t id, double x, double y, double rotation = 0, double alpha = 1) {
    kivo::ObjectKeyData k;
    k.ObjID = id;
    k.X = x;
    k.Y = y;
    k.Rotation = rotation;
    k.AlphaMult = alpha;
    k.ColorData = kivo::KivoAnimData::DefaultColorData;
    return k;
}

std::shared_ptr<kivo::FrameData> span(uint32_t first, uint32_t count, std::vector<kivo::ObjectKeyData> keys,
                                      bool tween = false) {
    auto s = std::make_shared<kivo::FrameData>();
    s->Keyframe = first;
    s->FrameCount = count;
    s->Objects = std::move(keys);
    if (tween) s->Tween = kivo::TweenData{0.5, 30, nullptr};
    return s;
}

std::shared_ptr<kivo::KivoAnimData> swimmer(const std::shared_ptr<kivo::KivoLibrary>& library) {
    kivo::KivoAnimData model;
    model.FPS = 24;
    model.FrameLength = 24;
    for (const char* texture : {"fish.body", "fish.fin", "fish.eye"}) {
        kivo::RenderObjectData record;
        record.Type = kivo::RenderObjectData::IMAGE;
        record.Data = std::string(texture);
        model.RenderObjects.push_back(record);
    }
    auto lit = std::make_shared<kivo::ObjectColorData>();
    lit->RedAdd = 0.2;
    kivo::ObjectKeyData finOut = key(1, 6, 2, 30, 0.8);
    finOut.ColorData = lit;
    kivo::LayerData body, fin, eye;
    body.Spans = {span(0, 24, {key(0, 0, 0)})};
    fin.Spans = {span(0, 12, {key(1, 4, 2)}, true), span(12, 12, {finOut}, true), span(23, 1, {key(1, 4, 2)})};
    fin.Spans[1]->Tween->RotationTarget = 0;
    eye.Spans = {span(0, 20, {key(2, 3, -2)}), span(22, 2, {key(2, 3, -2, 0, 0.5)})};
    model.Layers = {body, fin, eye};
    runtime::ByteArray bytes;
    model.writeTo(bytes);
    bytes.setPosition(0);
    auto data = std::make_shared<kivo::KivoAnimData>();
    data->SourceLib = library;
    data->readFrom(bytes);
    return data;
}

static void BM_Advance200AnimPlayers(benchmark::State& state) {
    runtime::NativeApp& app = runtime::NativeApp::get();
    auto stage = benchsupport::headlessStage(state);
    if (!stage) return;
    auto library = std::make_shared<kivo::KivoLibrary>("bench");
    auto bitmap = std::make_shared<runtime::BitmapData>(32, 32, true, 0xFF80A0FF);
    auto page = std::make_shared<kivo::KivoTexturePage>(bitmap, kivo::Rectangle{0, 0, 32, 32}, true, 1);
    page->add("body", 0, 0, 16, 8, -8, -4);
    page->add("fin", 16, 0, 8, 8, -4, -4);
    page->add("eye", 0, 16, 4, 4, -2, -2);
    library->TexturePages["fish"] = page;
    auto data = swimmer(library);

    qob::Time::FrameTime = 1.0 / 60;
    qob::Time clock(false);
    std::vector<kivo::KivoAnimPtr> players;
    for (int i = 0; i < kPlayers; ++i) {
        auto player = std::make_shared<kivo::KivoAnim>(data, &clock);
        player->setX(8 + (i % 20) * 16);
        player->setY(8 + (i / 20) * 24);
        player->setTime(i * 0.01);  // spread over the cycle
        stage->addChild(player);
        players.push_back(player);
    }
    auto frame = [&] {
        clock.frameUpdate();
        app.runFrame();
        stage->draw();
    };
    for (int i = 0; i < 100; ++i) frame();  // warm up: every buffer at its steady size
    long allocs = 0, frames = 0;
    double frameNs = 0, updateNs = 0;
    for (auto _ : state) {
        const long before = benchsupport::allocationCount();
        const double t0 = threadCpuNs();
        clock.frameUpdate();
        const double t1 = threadCpuNs();
        app.runFrame();
        stage->draw();
        const double t2 = threadCpuNs();
        allocs += benchsupport::allocationCount() - before;
        updateNs += t1 - t0;
        frameNs += t2 - t0;
        ++frames;
    }
    const double perPlayer = frames ? 1.0 / (double(frames) * kPlayers) : 0;
    state.counters["ns_per_player_frame"] = frameNs * perPlayer;
    state.counters["update_ns_per_player"] = updateNs * perPlayer;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / frames : 0;
    stage->removeChildren();
    players.clear();
    stage.reset();
}
BENCHMARK(BM_Advance200AnimPlayers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
