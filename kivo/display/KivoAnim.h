#pragma once
// Plays one animation as a scene-graph object. The player owns one instance
// of every object record of its animation, keeps a current frame and the
// time spent in it, advances frames on its clock while it is on a stage, and
// draws, measures and hit-tests the instances keyed in the current frame.
//
// Game code reaches named instances through Insts (to hide them, change
// their text or fill a socket). The instances have the player as parent, so
// coordinate conversions work through it, but they are not entries of the
// child list: numChildren() stays 0 and every operation that would change or
// walk the child list raises "Not supported on KivoAnim".
//
// Players live in std::shared_ptr (create them with std::make_shared).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kivo/data/KivoAnimControl.h"
#include "kivo/data/KivoAnimData.h"
#include "kivo/display/KivoObjectContainer.h"
#include "qob/Time.h"

namespace kivo {

class KivoAnim : public KivoObjectContainer, public KivoAnimControl {
public:
    static constexpr const char* NOT_SUPPORTED = "Not supported on KivoAnim";
    // Frames applied by one update at most; whole frame times beyond it are
    // dropped, so a frame rate near the float range cannot hang the clock.
    static constexpr int MaxFramesPerUpdate = 1024;
    // What one player may build, nested players included: players nested at
    // most this deep (the outermost is level 1) ...
    static constexpr size_t MaxNesting = 32;
    // ... and at most this many objects in all, so that an animation holding
    // the next twice, thirty times over, cannot make 2^30 of them.
    static constexpr size_t MaxObjectsBuilt = 65536;

    // Creates the instances with the data's source library, then applies
    // frame 0 with force (running its actions). Without a clock the player
    // runs on the framework's main clock (Time::Singleton when it joins a
    // stage). Errors of instance creation reach the caller; an animation
    // whose objects contain itself raises "Animation contains itself", one
    // that passes MaxNesting or MaxObjectsBuilt raises an error naming it.
    explicit KivoAnim(std::shared_ptr<const KivoAnimData> data, qob::Time* clock = nullptr);
    ~KivoAnim() override;

    // Named instances, by record name (a later record replaces an earlier one).
    std::map<std::string, KivoObjectPtr> Insts;
    uint32_t CurrFrame = 0;
    double CurrTime = 0;  // seconds since the current frame began
    bool Playing = true;

    const KivoAnimData& getData() const { return *Data; }
    const std::shared_ptr<const KivoAnimData>& dataPtr() const { return Data; }
    int getNumChildren() const { return static_cast<int>(RenderInstances.size()); }
    // Raises RangeError "Invalid child index" outside 0..getNumChildren() - 1.
    KivoObjectPtr getChild(int index) const;
    // The named instance, or none.
    KivoObjectPtr inst(const std::string& name) const;

    void play() { Playing = true; }
    void stop() override { Playing = false; }
    // Stops this player and every nested player below it.
    void stopAll();
    // Frames beyond the last become the last; the frame is applied with force.
    void gotoAndPlay(uint32_t frame) override;
    void gotoAndStop(uint32_t frame) override;
    // The position is the time modulo the animation's length; a negative
    // time counts back from the end, a time that is not finite means 0.
    void setTime(double seconds);
    double getAnimLength() const { return Data->getAnimLength(); }

    // One frame of the clock: advances by the event's delta while playing.
    void update(qob::TimeEvent& event);
    // Advances by dt seconds as update does.
    void advance(double dt);

    void render(const Affine2D& modelView, double orientation) override;
    std::optional<Rectangle> getLocalBounds() override;
    bool touchTest(TouchInfo& info, double localX, double localY) override;
    void addedToStage() override;
    void removedFromStage(KivoStage* oldStage) override;

    const std::vector<KivoObjectPtr>& animInstances() const override { return RenderInstances; }

    // The child list belongs to the data: all of these raise NOT_SUPPORTED.
    KivoObjectPtr addChild(const KivoObjectPtr& child) override;
    KivoObjectPtr addChildAt(const KivoObjectPtr& child, int index) override;
    KivoObjectPtr adoptChild(const KivoObjectPtr& child, int index = -1) override;
    KivoObjectPtr removeChild(KivoObject* child) override;
    KivoObjectPtr removeChildAt(int index) override;
    void removeChildren() override;
    KivoObjectPtr getChildAt(int index) const override;
    int getChildIndex(const KivoObject* child) const override;
    void setChildIndex(KivoObject* child, int index) override;
    void swapChildren(KivoObject* a, KivoObject* b) override;
    void swapChildrenAt(int i, int j) override;
    KivoObject* findChild(const std::string& id) override;

protected:
    void setStage(KivoStage* stage, bool rebind = false) override;

private:
    void applyFrame(uint32_t frame, bool force) { Data->setFrame(frame, *this, force); }
    void jumpTo(uint32_t frame, bool playing);
    void startListening();
    void stopListening();

    std::shared_ptr<const KivoAnimData> Data;
    qob::Time* Timer = nullptr;  // none: the main clock
    std::vector<KivoObjectPtr> RenderInstances;
    qob::FrameListener Listener;
    qob::Time* ListeningTo = nullptr;
};

using KivoAnimPtr = std::shared_ptr<KivoAnim>;

}  // namespace kivo
