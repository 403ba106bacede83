/*
 * Turns a binary record into spans of keys per layer and back, and applies one frame of it to a
 * player's instances. Reading builds a per-frame table of span pointers for each layer, and
 * everything that works on a frame finds its spans through that table. setFrame runs a span's
 * actions first and then poses the instances, either straight from the keys or eased toward the
 * next span. Drawing, bounds and hit tests share one walk over the keyed instances, back layer
 * first, and use whatever pose the instances hold. The data stays const during playback, so many
 * players can share it.
 */
#include "kivo/data/KivoAnimData.h"

#include <cmath>

#include "kivo/KivoUtils.h"
#include "kivo/TouchInfo.h"
#include "kivo/data/KivoAnimControl.h"
#include "kivo/display/KivoObject.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoStage.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"

namespace kivo {

// Shared by pointer, not by value: writeKey recognises a key without stored colour by comparing
// against this very object.
const std::shared_ptr<const ObjectColorData> KivoAnimData::DefaultColorData = std::make_shared<const ObjectColorData>();

// The fallback matters for keys built in code, whose ColorData is null until someone sets it;
// readKey always fills it.
const ObjectColorData& ObjectKeyData::color() const { return ColorData ? *ColorData : *KivoAnimData::DefaultColorData; }

namespace {

// ---- reading ---------------------------------------------------------------

ObjectKeyData readKey(runtime::ByteArray& bytes, size_t objectCount) {
    ObjectKeyData key;
    key.ObjID = bytes.readUnsignedShort();
    // Rejecting the index here keeps a damaged record from entering the model. instanceFor and
    // forEachKeyed still check against the player's own list, which this test knows nothing about.
    if (key.ObjID >= objectCount) throw runtime::RangeError("Animation key refers to a missing object");
    key.X = bytes.readFloat();
    key.Y = bytes.readFloat();
    key.OffsetX = bytes.readFloat();
    key.OffsetY = bytes.readFloat();
    key.ScaleX = bytes.readFloat();
    key.ScaleY = bytes.readFloat();
    key.Rotation = bytes.readFloat();
    key.AlphaMult = bytes.readFloat();
    // The flag decides whether seven more floats follow. Their order must match writeKey, with
    // AlphaAdd first; the alpha multiplier is not among them because every key stores it as
    // AlphaMult.
    if (bytes.readBoolean()) {
        auto color = std::make_shared<ObjectColorData>();
        color->AlphaAdd = bytes.readFloat();
        color->RedMult = bytes.readFloat();
        color->RedAdd = bytes.readFloat();
        color->GreenMult = bytes.readFloat();
        color->GreenAdd = bytes.readFloat();
        color->BlueMult = bytes.readFloat();
        color->BlueAdd = bytes.readFloat();
        key.ColorData = std::move(color);
    } else {
        key.ColorData = KivoAnimData::DefaultColorData;
    }
    return key;
}

// A tween needs a pose at each end and a next span that starts later, else
// its progress has nothing to run toward (or divides by zero).
void linkTween(FrameData& from, const FrameData& next) {
    if (from.Objects.empty() || next.Objects.empty()) throw runtime::Error("Animation tween without keys");
    // Keyframes are unsigned, so an earlier next span would not give applyTween a negative length
    // but a wrapped, huge one.
    if (next.Keyframe <= from.Keyframe) throw runtime::Error("Animation tween toward an earlier span");
    // A plain pointer is enough because both spans belong to the same layer, whose Spans list owns
    // them.
    from.Tween->NextFrame = &next;
}

// ---- writing ---------------------------------------------------------------

void writeU16(runtime::ByteArray& bytes, size_t value, const char* what) {
    // 65535 still fits and 65536 throws; without the test the count would lose its high bits and
    // the record would read back as something else.
    if (value > 0xFFFF) throw runtime::RangeError(std::string("Too many ") + what + " for an animation record");
    bytes.writeShort(static_cast<int>(value));
}

// The model holds doubles but the record holds 32-bit floats, so a value such as 0.1 set in code
// comes back slightly changed.
void writeF32(runtime::ByteArray& bytes, double value) { bytes.writeFloat(static_cast<float>(value)); }

void writeKey(const ObjectKeyData& key, runtime::ByteArray& bytes) {
    writeU16(bytes, key.ObjID, "objects");
    for (double value : {key.X, key.Y, key.OffsetX, key.OffsetY, key.ScaleX, key.ScaleY, key.Rotation, key.AlphaMult}) {
        writeF32(bytes, value);
    }
    // Compares pointers, not colours: a key with its own colour object that happens to equal the
    // defaults is still written in full.
    const bool hasColor = key.ColorData && key.ColorData != KivoAnimData::DefaultColorData;
    bytes.writeBoolean(hasColor);
    if (!hasColor) return;
    const ObjectColorData& c = *key.ColorData;
    for (double value : {c.AlphaAdd, c.RedMult, c.RedAdd, c.GreenMult, c.GreenAdd, c.BlueMult, c.BlueAdd}) {
        writeF32(bytes, value);
    }
}

// The action lists one outermost setFrame runs, counting those its jumps
// run through the players (into this animation or another), so that a chain
// of jumps is cut however it loops. The counts live on the outermost call's
// stack: the shared, const animation data holds no state of its own, and
// nothing is left over when a call ends, by return or by throw.
class ActionChain {
public:
    // The first chain on the stack publishes its counts; a setFrame reached through a jump finds
    // running_ set and joins them, leaving its own counts_ unused.
    ActionChain() : outermost_(running_ == nullptr) {
        if (outermost_) running_ = &counts_;
    }
    ~ActionChain() {
        // Only the outermost chain clears the pointer. If a nested one did, the outer setFrame
        // would find it null at its next layer.
        if (outermost_) running_ = nullptr;
    }
    // running_ may point into this object, so a copy would carry the outermost mark and clear the
    // pointer a second time.
    ActionChain(const ActionChain&) = delete;
    ActionChain& operator=(const ActionChain&) = delete;

    // Whether one more action list may run at this depth of jumps.
    bool mayRun() const {
        // The depth falls again as jumps return, while the runs only grow until the outermost call
        // ends. Depths 0 to 31 pass, so at most 32 lists are nested.
        return running_->depth < KivoAnimData::MaxActionDepth && running_->runs < KivoAnimData::MaxActionRuns;
    }
    // Runs one action list one jump deeper.
    template <typename Run>
    void run(Run run) {
        Counts& counts = *running_;
        // Both counts rise before the list runs, so that a setFrame called from inside it already
        // sees them.
        ++counts.runs;
        ++counts.depth;
        // Lowers the depth in a destructor so that an action that throws cannot leave it raised
        // for a caller that catches and goes on.
        struct Back {
            Counts& c;
            ~Back() { --c.depth; }
        } back{counts};
        run();
    }

private:
    struct Counts {
        int depth = 0;
        int runs = 0;
    };
    // The chain of the setFrame running now (one thread runs them all).
    static inline Counts* running_ = nullptr;
    bool outermost_;
    Counts counts_;
};

}  // namespace

void KivoAnimData::readFrom(runtime::ByteArray& bytes) {
    // Everything is read into a local object first, so a record that throws halfway leaves this
    // data as it was; the buffer's position has still moved.
    KivoAnimData read;
    // readLayer runs on the local object and needs the library to resolve sound names.
    read.SourceLib = SourceLib;
    read.FPS = bytes.readFloat();
    // Also keeps the division below meaningful: 25 frames a second gives a FrameTime of 0.04,
    // while 0 or NaN would spoil every time derived from it.
    if (!std::isfinite(read.FPS) || read.FPS <= 0) throw runtime::Error("Invalid animation frame rate");
    read.FrameTime = 1 / read.FPS;
    read.FrameLength = bytes.readUnsignedShort();
    if (read.FrameLength == 0) throw runtime::Error("Animation without frames");

    const uint32_t objectCount = bytes.readUnsignedShort();
    // Objects must come before layers, because each key's index is checked against the size of
    // this list.
    for (uint32_t i = 0; i < objectCount; ++i) read.RenderObjects.push_back(RenderObjectData::readFrom(bytes));

    const uint32_t layerCount = bytes.readUnsignedByte();
    read.Layers.resize(layerCount);
    for (LayerData& layer : read.Layers) read.readLayer(bytes, layer);

    // Nothing from here on can fail, so the new record replaces the old one as a whole. Name is
    // not part of the record and stays.
    FPS = read.FPS;
    FrameTime = read.FrameTime;
    FrameLength = read.FrameLength;
    RenderObjects = std::move(read.RenderObjects);
    Layers = std::move(read.Layers);  // spans stay where they are, so links hold
}

void KivoAnimData::readLayer(runtime::ByteArray& bytes, LayerData& layer) const {
    // Frames that no span covers keep the null entry, which spanAt hands on and its callers skip.
    layer.Frames.assign(FrameLength, nullptr);
    // Holds the library alive while its names are resolved; if it is already gone, decode gets
    // null and works without one.
    const std::shared_ptr<const KivoLibrary> library = SourceLib.lock();
    const uint32_t spanCount = bytes.readUnsignedShort();
    FrameData* tweening = nullptr;  // the span waiting for its next span
    for (uint32_t s = 0; s < spanCount; ++s) {
        auto span = std::make_shared<FrameData>();
        span->Keyframe = bytes.readUnsignedShort();
        span->FrameCount = bytes.readUnsignedShort();
        // Both values are 16-bit reads in 32-bit fields, so the sum cannot wrap. With 10 frames, a
        // span at 8 covering 2 just fits. A span at 10 covering 0 also passes: it is never shown
        // but can serve as the end pose of a tween.
        if (span->Keyframe + span->FrameCount > FrameLength)
            throw runtime::RangeError("Animation span beyond the last frame");
        const uint32_t keyCount = bytes.readUnsignedByte();
        for (uint32_t k = 0; k < keyCount; ++k) span->Objects.push_back(readKey(bytes, RenderObjects.size()));
        if (bytes.readBoolean()) {
            TweenData tween;
            tween.Easing = bytes.readFloat();
            tween.RotationTarget = bytes.readFloat();
            // NextFrame is still null here; it is linked once the next span has been read.
            span->Tween = tween;
        }
        span->Actions = KivoAnimAction::decode(bytes, library.get());

        // Linking has to come before the next line replaces the waiting span. It also waits until
        // this span's keys are read, since linkTween checks them.
        if (tweening) linkTween(*tweening, *span);
        tweening = span->Tween ? span.get() : nullptr;
        // Where spans overlap, the one stored later takes the frame.
        for (uint32_t f = span->Keyframe; f < span->Keyframe + span->FrameCount; ++f) layer.Frames[f] = span.get();
        // Moving the shared pointer does not move the span itself, so the frame entries and the
        // tweening pointer stay good.
        layer.Spans.push_back(std::move(span));
    }
    // A tween on the layer's last span has no end pose, so the record is refused.
    if (tweening) throw runtime::Error("Animation tween without a following span");
}

// Leaves out what reading rebuilds: FrameTime, the per-frame tables and the tween links, which
// follow from the order of the spans. A limit exceeded midway throws with the earlier part already
// in the buffer.
void KivoAnimData::writeTo(runtime::ByteArray& bytes) const {
    writeF32(bytes, FPS);
    writeU16(bytes, FrameLength, "frames");
    writeU16(bytes, RenderObjects.size(), "objects");
    for (const RenderObjectData& object : RenderObjects) object.writeTo(bytes);
    if (Layers.size() > 0xFF) throw runtime::RangeError("Too many layers for an animation record");
    bytes.writeByte(static_cast<int>(Layers.size()));
    for (const LayerData& layer : Layers) {
        writeU16(bytes, layer.Spans.size(), "spans");
        for (const auto& span : layer.Spans) {
            writeU16(bytes, span->Keyframe, "frames");
            writeU16(bytes, span->FrameCount, "frames");
            if (span->Objects.size() > 0xFF) throw runtime::RangeError("Too many keys for an animation span");
            bytes.writeByte(static_cast<int>(span->Objects.size()));
            for (const ObjectKeyData& key : span->Objects) writeKey(key, bytes);
            bytes.writeBoolean(span->Tween.has_value());
            if (span->Tween) {
                writeF32(bytes, span->Tween->Easing);
                writeF32(bytes, span->Tween->RotationTarget);
            }
            KivoAnimAction::encode(span->Actions, bytes);
        }
    }
}

// Out-of-range layers and frames give null just as uncovered frames do, so callers need a single
// test.
const FrameData* KivoAnimData::spanAt(size_t layer, uint32_t frame) const {
    if (layer >= Layers.size() || frame >= Layers[layer].Frames.size()) return nullptr;
    return Layers[layer].Frames[frame];
}

// The pointer is borrowed from the player's list, and is null when the list is shorter than the
// index or the entry is empty.
KivoObject* KivoAnimData::instanceFor(const ObjectKeyData& key, KivoAnimControl& player) const {
    const auto& instances = player.animInstances();
    return key.ObjID < instances.size() ? instances[key.ObjID].get() : nullptr;
}

// With force false, a span without a tween is applied only on its keyframe: for a span at 10
// covering 5 frames, frame 12 leaves the instances alone. A caller that may have skipped the
// keyframe needs force true. Tweens are applied either way, as their pose differs from frame to
// frame.
void KivoAnimData::setFrame(uint32_t frame, KivoAnimControl& player, bool force) const {
    ActionChain chain;
    for (size_t layer = 0; layer < Layers.size(); ++layer) {
        const FrameData* span = spanAt(layer, frame);
        if (!span) continue;
        // Actions run on each frame of the span that gets set, not just on its keyframe. When the
        // chain's limits are reached the list is skipped, but the pose below is still applied.
        if (span->Actions && chain.mayRun()) chain.run([&] { KivoAnimAction::trigger(*span->Actions, player); });
        if (span->Tween && span->Tween->NextFrame) {
            // A tweened span moves only its first key's object. linkTween made sure that key
            // exists; spans linked in code must keep the same rule.
            if (KivoObject* object = instanceFor(span->Objects.front(), player)) applyTween(*span, frame, *object);
        } else if (force || frame == span->Keyframe) {
            for (const ObjectKeyData& key : span->Objects) {
                if (KivoObject* object = instanceFor(key, player)) applyKey(key, *object);
            }
        }
    }
}

// Writes every pose and colour field, defaults included, so nothing from an earlier key or tween
// lingers on the instance.
void KivoAnimData::applyKey(const ObjectKeyData& key, KivoObject& object) const {
    const ObjectColorData& c = key.color();
    object.setX(key.X);
    object.setY(key.Y);
    object.setOffsetX(key.OffsetX);
    object.setOffsetY(key.OffsetY);
    object.setScaleX(key.ScaleX);
    object.setScaleY(key.ScaleY);
    object.setRotation(key.Rotation);
    object.alpha = key.AlphaMult;
    object.ColorMultRed = c.RedMult;
    object.ColorMultGreen = c.GreenMult;
    object.ColorMultBlue = c.BlueMult;
    object.ColorAddAlpha = c.AlphaAdd;
    object.ColorAddRed = c.RedAdd;
    object.ColorAddGreen = c.GreenAdd;
    object.ColorAddBlue = c.BlueAdd;
}

// Needs a linked tween and keys at both ends. For a span at 10 with the next at 20, frame 15 gives
// t = 0.5. Easing 0 keeps f at 0.5, easing 1 gives -0.25 + 1 = 0.75, and easing -1 gives 0.25; an
// X going from 0 to 100 then stands at 50, 75 or 25.
void KivoAnimData::applyTween(const FrameData& span, uint32_t frame, KivoObject& object) const {
    const TweenData& tween = *span.Tween;
    const ObjectKeyData& k0 = span.Objects.front();
    const ObjectKeyData& k1 = tween.NextFrame->Objects.front();
    // The cast comes before the division, which would otherwise be done in integers and give 0 for
    // the frames before the next keyframe.
    const double t = static_cast<double>(frame - span.Keyframe) / (tween.NextFrame->Keyframe - span.Keyframe);
    const double f = ease(tween.Easing, t);
    auto mix = [f](double from, double to) { return from + (to - from) * f; };
    const ObjectColorData& c0 = k0.color();
    const ObjectColorData& c1 = k1.color();
    object.setX(mix(k0.X, k1.X));
    object.setY(mix(k0.Y, k1.Y));
    object.setOffsetX(mix(k0.OffsetX, k1.OffsetX));
    object.setOffsetY(mix(k0.OffsetY, k1.OffsetY));
    object.setScaleX(mix(k0.ScaleX, k1.ScaleX));
    object.setScaleY(mix(k0.ScaleY, k1.ScaleY));
    // Rotation runs toward the tween's own target, not the next key's angle, so a tween can make
    // full turns: from 0 to a target of 720 it stands at 360 when f is 0.5, even if the next key
    // says 0.
    object.setRotation(mix(k0.Rotation, tween.RotationTarget));
    object.alpha = mix(k0.AlphaMult, k1.AlphaMult);
    object.ColorMultRed = mix(c0.RedMult, c1.RedMult);
    object.ColorMultGreen = mix(c0.GreenMult, c1.GreenMult);
    object.ColorMultBlue = mix(c0.BlueMult, c1.BlueMult);
    object.ColorAddAlpha = mix(c0.AlphaAdd, c1.AlphaAdd);
    object.ColorAddRed = mix(c0.RedAdd, c1.RedAdd);
    object.ColorAddGreen = mix(c0.GreenAdd, c1.GreenAdd);
    object.ColorAddBlue = mix(c0.BlueAdd, c1.BlueAdd);
}

// ---- drawing, bounds, touch ------------------------------------------------

template <typename Visit>
void KivoAnimData::forEachKeyed(uint32_t frame, const std::vector<std::shared_ptr<KivoObject>>& instances,
                                Visit visit) const {
    // An object keyed in two layers is visited twice. A visitor returning false ends the whole
    // walk, not just the current layer.
    for (size_t layer = 0; layer < Layers.size(); ++layer) {
        const FrameData* span = spanAt(layer, frame);
        if (!span) continue;
        for (const ObjectKeyData& key : span->Objects) {
            if (key.ObjID >= instances.size() || !instances[key.ObjID]) continue;
            if (!visit(instances[key.ObjID])) return;
        }
    }
}

void KivoAnimData::render(const Affine2D& modelView, double orientation, uint32_t frame,
                          const std::vector<std::shared_ptr<KivoObject>>& instances, const std::array<double, 4>& mult,
                          const std::array<double, 4>& add) const {
    // As in a container, an instance that fails to draw is hidden from then on.
    forEachKeyed(frame, instances, [&](const std::shared_ptr<KivoObject>& instance) {
        KivoObjectContainer::renderChild(*instance, modelView, orientation, mult, add);
        return true;
    });
}

std::optional<Rectangle> KivoAnimData::getLocalBounds(uint32_t frame,
                                                      const std::vector<std::shared_ptr<KivoObject>>& instances) const {
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    forEachKeyed(frame, instances, [&](const std::shared_ptr<KivoObject>& instance) {
        if (!instance->visible || !instance->canRender) return true;
        std::optional<Rectangle> b = instance->getLocalBounds();
        if (!b) return true;
        // Brings the instance's box into the animation's space; a turned instance yields the
        // upright box around its corners.
        const Rectangle r = KivoUtils::transformRect(instance->getLocalTransform(), *b);
        if (!any) {
            // The first box sets the edges outright. Growing from the initial zeros would always
            // pull the origin in: a lone box from 10 to 20 would come out as 0 to 20.
            left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
            any = true;
        } else {
            left = std::min(left, r.left());
            top = std::min(top, r.top());
            right = std::max(right, r.right());
            bottom = std::max(bottom, r.bottom());
        }
        return true;
    });
    // No value means that nothing visible had bounds, which a rectangle of zero size could not
    // tell apart.
    if (!any) return std::nullopt;
    return Rectangle{left, top, right - left, bottom - top};
}

// The point comes in the animation's own space. A hit does not end the walk by itself, so
// instances further in front are still tested.
bool KivoAnimData::touchTest(TouchInfo& info, double x, double y, uint32_t frame,
                             const std::vector<std::shared_ptr<KivoObject>>& instances, KivoStage* s) const {
    bool hit = false;
    forEachKeyed(frame, instances, [&](const std::shared_ptr<KivoObject>& instance) {
        KivoObjectPtr keep = instance;  // listeners may drop the player's hold on it
        KivoObject& child = *keep;
        if (!child.interactive || !child.visible || !child.canRender) return true;
        // The child is tested in its own space: under a transform that only moves by (100, 0), x =
        // 130 becomes 30.
        const Point c = child.getInverseLocalTransform().transformPoint(x, y);
        switch (KivoObjectContainer::touchChild(info, keep, c, s)) {
            // Ends the walk across all layers without marking a hit, though a hit from an earlier
            // instance still counts in the result.
            case KivoObjectContainer::ChildTouch::ABORT: return false;
            case KivoObjectContainer::ChildTouch::MISS: return true;
            case KivoObjectContainer::ChildTouch::HIT: hit = true; return true;
            case KivoObjectContainer::ChildTouch::HIT_AND_STOP: hit = true; return false;
        }
        return true;
    });
    return hit;
}

}  // namespace kivo
