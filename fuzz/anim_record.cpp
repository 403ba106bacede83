// Feeds arbitrary bytes to the animation record reader: it must give data or
// a runtime::Error, never crash, hang or read out of bounds. Accepted data is
// applied frame by frame to plain instances, played by a real player (with
// its objects made sockets, which need no library) through its whole length
// and its controls, and writing it back must give a record that reads to the
// same bytes again.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kivo/data/KivoAnimControl.h"
#include "kivo/data/KivoAnimData.h"
#include "kivo/display/KivoAnim.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"

namespace {

// Each sweep visits at most this many frames, spread over the animation: a
// frame costs what its spans hold, so a small record declaring 65,535 frames
// would otherwise spend the fuzzer's time repeating the same work.
constexpr uint32_t SweepFrames = 256;

uint32_t strideOf(const kivo::KivoAnimData& anim) { return std::max<uint32_t>(1, anim.FrameLength / SweepFrames); }

struct Control : kivo::KivoAnimControl {
    const kivo::KivoAnimData& data;
    std::vector<kivo::KivoObjectPtr> instances;
    explicit Control(const kivo::KivoAnimData& d) : data(d) {
        for (size_t i = 0; i < d.RenderObjects.size(); ++i) instances.push_back(std::make_shared<kivo::KivoObject>());
    }
    void stop() override {}
    void gotoAndPlay(uint32_t frame) override { data.setFrame(std::min(frame, data.FrameLength - 1), *this); }
    void gotoAndStop(uint32_t frame) override { gotoAndPlay(frame); }
    const std::vector<kivo::KivoObjectPtr>& animInstances() const override { return instances; }
};

// Frame actions run by the player itself: loops, stops and jumps.
void play(const kivo::KivoAnimData& anim) {
    auto sockets = std::make_shared<kivo::KivoAnimData>(anim);
    for (kivo::RenderObjectData& record : sockets->RenderObjects) {
        record.Type = kivo::RenderObjectData::SOCKET;
        record.Data = std::monostate{};
    }
    kivo::KivoAnim player(sockets);
    player.play();
    for (uint32_t step = 0; step <= std::min(anim.FrameLength, SweepFrames); ++step)
        player.advance(anim.FrameTime * 1.5);
    player.advance(anim.getAnimLength() * 3);
    player.setTime(-anim.getAnimLength() / 3);
    player.gotoAndPlay(anim.FrameLength);
    player.advance(anim.FrameTime);
    (void)player.getLocalBounds();
}

std::vector<uint8_t> rewrite(const kivo::KivoAnimData& data) {
    runtime::ByteArray out;
    data.writeTo(out);
    return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runtime::ByteArray bytes(data, size);
    kivo::KivoAnimData anim;
    try {
        anim.readFrom(bytes);
    } catch (const runtime::Error&) {
        return 0;
    }
    if (bytes.position() > size) __builtin_trap();
    Control control(anim);
    const uint32_t stride = strideOf(anim);
    for (uint32_t frame = 0; frame < anim.FrameLength; frame += stride)
        anim.setFrame(frame, control, frame / stride % 2 == 0);
    (void)anim.getLocalBounds(0, control.instances);
    play(anim);

    const std::vector<uint8_t> once = rewrite(anim);
    runtime::ByteArray again(once);
    kivo::KivoAnimData reread;
    reread.readFrom(again);  // a record the writer made must read
    if (rewrite(reread) != once) __builtin_trap();
    return 0;
}
