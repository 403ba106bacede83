#pragma once
// A keyframed animation as stored in an asset library, shared by every player
// made from it. Map of this header:
//   ObjectColorData  colour transform of one key
//   ObjectKeyData    pose of one object in a span
//   TweenData        the easing toward the next span of a layer
//   FrameData        a span of frames: its keys, tween and frame actions
//   LayerData        the span that covers each frame of one layer
//   KivoAnimData     frame rate, objects and layers; reading, writing, and
//                    applying a frame to a player's instances
//
// Stored form (big-endian): f32 frame rate, u16 frame count, u16 object
// count, object records, u8 layer count, then per layer a u16 span count and
// its spans (see docs/animation-data.md).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivo/data/KivoAnimAction.h"
#include "kivo/Affine2D.h"
#include "kivo/Rectangle.h"
#include "kivo/data/RenderObjectData.h"

namespace runtime {
class ByteArray;
}

namespace kivo {

class KivoAnimControl;
class KivoLibrary;
class KivoObject;
class KivoStage;
class TouchInfo;

struct ObjectColorData {
    double AlphaAdd = 0;
    double RedMult = 1;
    double RedAdd = 0;
    double GreenMult = 1;
    double GreenAdd = 0;
    double BlueMult = 1;
    double BlueAdd = 0;

    bool operator==(const ObjectColorData&) const = default;
};

struct ObjectKeyData {
    uint32_t ObjID = 0;
    double X = 0;
    double Y = 0;
    double OffsetX = 0;
    double OffsetY = 0;
    double ScaleX = 1;
    double ScaleY = 1;
    double Rotation = 0;
    double AlphaMult = 1;
    // The shared default when the key stored no colour.
    std::shared_ptr<const ObjectColorData> ColorData;

    const ObjectColorData& color() const;
};

struct FrameData;

struct TweenData {
    double Easing = 0;
    double RotationTarget = 0;
    const FrameData* NextFrame = nullptr;  // the following span of the same layer
};

struct FrameData {
    uint32_t Keyframe = 0;
    uint32_t FrameCount = 1;  // frames covered, from Keyframe on
    std::vector<ObjectKeyData> Objects;
    std::optional<TweenData> Tween;
    std::optional<KivoAnimAction::List> Actions;
};

struct LayerData {
    // Entry f is the span covering frame f, or none; `Spans` owns them (a
    // copy of the layer shares its spans, so the entries stay good).
    std::vector<const FrameData*> Frames;
    // The spans in stored order (what the record holds).
    std::vector<std::shared_ptr<FrameData>> Spans;
};

class KivoAnimData {
public:
    static const std::shared_ptr<const ObjectColorData> DefaultColorData;
    // Frame actions that jump run the target frame's actions at once; a
    // chain of jumps deeper than this is cut, so looping jumps cannot
    // exhaust the stack.
    static constexpr int MaxActionDepth = 32;
    // And a frame runs at most this many action lists in all, counting those
    // its jumps run: two layers that each jump into their own span would
    // otherwise run 2^32 of them, and a damaged record could hang the game.
    static constexpr int MaxActionRuns = 256;

    double FPS = 0;
    double FrameTime = 0;
    uint32_t FrameLength = 0;
    std::vector<RenderObjectData> RenderObjects;
    std::vector<LayerData> Layers;
    // Held weakly: data kept after its library is gone resolves nothing
    // (players then fail with "Unknown texture page ID"), never freed memory.
    std::weak_ptr<KivoLibrary> SourceLib;
    // The animation's name in its library, for messages; empty for data made in code.
    std::string Name;

    // Reads one animation record at the buffer's position, replacing what
    // this data held. Short records raise the buffer's EOFError; records the
    // model cannot hold raise runtime::Error (see docs/animation-data.md).
    void readFrom(runtime::ByteArray& bytes);
    // Writes the record readFrom reads.
    void writeTo(runtime::ByteArray& bytes) const;

    double getAnimLength() const { return FrameLength * FrameTime; }

    // The span of a layer at a frame, or none.
    const FrameData* spanAt(size_t layer, uint32_t frame) const;

    // Applies the frame to the player's instances and triggers its actions.
    void setFrame(uint32_t frame, KivoAnimControl& player, bool force = true) const;

    // Draws the instances keyed in the frame, layer by layer, each with its
    // colour combined with the given vectors (as a container draws children).
    void render(const Affine2D& modelView, double orientation, uint32_t frame,
                const std::vector<std::shared_ptr<KivoObject>>& instances, const std::array<double, 4>& colorMult,
                const std::array<double, 4>& colorAdd) const;
    // The smallest rectangle holding the bounds of the frame's instances.
    std::optional<Rectangle> getLocalBounds(uint32_t frame,
                                            const std::vector<std::shared_ptr<KivoObject>>& instances) const;
    // Hit-tests the frame's instances from back to front and dispatches the
    // over, current and click events as a container does.
    bool touchTest(TouchInfo& touch, double x, double y, uint32_t frame,
                   const std::vector<std::shared_ptr<KivoObject>>& instances, KivoStage* stage) const;

    // The eased progress of a tween: -e t^2 + (e + 1) t.
    static double ease(double easing, double t) { return -easing * t * t + (easing + 1) * t; }

private:
    void readLayer(runtime::ByteArray& bytes, LayerData& layer) const;
    void applyKey(const ObjectKeyData& key, KivoObject& object) const;
    void applyTween(const FrameData& span, uint32_t frame, KivoObject& object) const;
    KivoObject* instanceFor(const ObjectKeyData& key, KivoAnimControl& player) const;
    // Calls visit(instance) for each key of the frame, back layer first.
    template <typename Visit>
    void forEachKeyed(uint32_t frame, const std::vector<std::shared_ptr<KivoObject>>& instances, Visit visit) const;
};

using KivoAnimDataPtr = std::shared_ptr<KivoAnimData>;

}  // namespace kivo
