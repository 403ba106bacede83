// Feeds arbitrary bytes to the animation record reader: it must give data or
// a runtime::Error, never crash, hang or read out of bounds. Accepted data is
// applied frame by frame to plain instances, and writing it back must give a
// record that reads to the same bytes again.
#include <cstddef>
#include <cstdint>

#include "kivo/data/KivoAnimControl.h"
#include "kivo/data/KivoAnimData.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"

namespace {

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
    for (uint32_t frame = 0; frame < anim.FrameLength; ++frame) anim.setFrame(frame, control, frame % 2 == 0);
    (void)anim.getLocalBounds(0, control.instances);

    const std::vector<uint8_t> once = rewrite(anim);
    runtime::ByteArray again(once);
    kivo::KivoAnimData reread;
    reread.readFrom(again);  // a record the writer made must read
    if (rewrite(reread) != once) __builtin_trap();
    return 0;
}
