// KivoAnim: instances from the records, frame advance on the clock, the
// playback controls, and drawing through the animation data.
#include "kivo/display/KivoAnim.h"

#include <algorithm>
#include <cmath>

#include "kivo/KivoLibrary.h"
#include "runtime/Error.h"

namespace kivo {

namespace {

// The animations whose players are being built right now, outermost first:
// an animation whose objects reach itself again would nest without end.
std::vector<const KivoAnimData*> UnderConstruction;
// Objects made since the outermost player began.
size_t ObjectsBuilt = 0;

// The animation's name for messages: "library:name" when it came from one.
std::string nameOf(const KivoAnimData* data) {
    if (data->Name.empty()) return "(unnamed)";
    const std::shared_ptr<const KivoLibrary> library = data->SourceLib.lock();
    return library ? library->Name + ":" + data->Name : data->Name;
}

// Scope guard for one player being built: the constructor checks the data and pushes it, the
// destructor pops it, also when an instance throws. Construction nests strictly, so the entry
// popped is the one this mark pushed.
struct ConstructionMark {
    explicit ConstructionMark(const KivoAnimData* data) {
        // This searches the chain of players still being built, so one animation may appear twice
        // side by side; it is refused when it is its own ancestor.
        if (std::find(UnderConstruction.begin(), UnderConstruction.end(), data) != UnderConstruction.end())
            throw runtime::Error("Animation contains itself");
        // An empty stack means an outermost player starts, so the count begins again; nested
        // players add to the same total.
        if (UnderConstruction.empty()) ObjectsBuilt = 0;
        if (UnderConstruction.size() == KivoAnim::MaxNesting) {
            throw runtime::Error("Animation " + nameOf(UnderConstruction.front()) + " nests animations deeper than " +
                                 std::to_string(KivoAnim::MaxNesting) + " levels");
        }
        ObjectsBuilt += data->RenderObjects.size();
        if (ObjectsBuilt > KivoAnim::MaxObjectsBuilt) {
            throw runtime::Error("Animation " + nameOf(UnderConstruction.empty() ? data : UnderConstruction.front()) +
                                 " builds more than " + std::to_string(KivoAnim::MaxObjectsBuilt) + " objects");
        }
        // The push comes last because a constructor that throws gets no destructor call; pushed
        // earlier, a refused animation would stay on the stack and make later players fail.
        UnderConstruction.push_back(data);
    }
    ~ConstructionMark() { UnderConstruction.pop_back(); }
    ConstructionMark(const ConstructionMark&) = delete;
    ConstructionMark& operator=(const ConstructionMark&) = delete;
};

}  // namespace

KivoAnim::KivoAnim(std::shared_ptr<const KivoAnimData> data, qob::Time* clock) : Data(std::move(data)), Timer(clock) {
    if (!Data) throw runtime::ArgumentError("Animation data is null");
    // Data made in code has not passed the reader's checks.
    if (Data->FrameLength == 0) throw runtime::Error("Animation without frames");
    // Written as a negation so that NaN is refused too. advance subtracts this value in a loop and
    // setTime divides by it, so zero or less must not get in.
    if (!(Data->FrameTime > 0) || !std::isfinite(Data->FrameTime)) throw runtime::Error("Invalid animation frame rate");
    ConstructionMark mark(Data.get());
    // All instances are made before any is parented, so a failing record
    // leaves no instance pointing at a player that was never built.
    std::vector<KivoObjectPtr> instances;
    instances.reserve(Data->RenderObjects.size());
    // The lock is held in a local until the constructor ends, so the raw pointer given to
    // instantiate stays valid; an expired library is passed as null.
    const std::shared_ptr<const KivoLibrary> library = Data->SourceLib.lock();
    for (const RenderObjectData& record : Data->RenderObjects) instances.push_back(record.instantiate(library.get()));
    RenderInstances = std::move(instances);
    for (size_t i = 0; i < RenderInstances.size(); ++i) {
        RenderInstances[i]->_parent = this;
        const std::optional<std::string>& name = Data->RenderObjects[i].Name;
        if (name) Insts[*name] = RenderInstances[i];
    }
    // The listener captures a bare this, which is why the destructor has to take it off the clock.
    Listener = qob::makeFrameListener([this](qob::TimeEvent& e) { update(e); });
    applyFrame(0, true);
}

KivoAnim::~KivoAnim() {
    stopListening();
    // Game code may still hold instances taken from Insts.
    for (auto& instance : RenderInstances) {
        if (instance->_parent == this) instance->_parent = nullptr;
    }
}

KivoObjectPtr KivoAnim::getChild(int index) const {
    if (index < 0 || index >= getNumChildren()) throw runtime::RangeError("Invalid child index");
    return RenderInstances[static_cast<size_t>(index)];
}

KivoObjectPtr KivoAnim::inst(const std::string& name) const {
    auto found = Insts.find(name);
    return found == Insts.end() ? nullptr : found->second;
}

// ---- playback ----------------------------------------------------------------------

void KivoAnim::stopAll() {
    stop();
    for (auto& instance : RenderInstances) {
        // Recursion goes through record instances that are players themselves; a socket is a plain
        // container, fails the cast and is passed over.
        if (auto* nested = dynamic_cast<KivoAnim*>(instance.get())) nested->stopAll();
    }
}

void KivoAnim::jumpTo(uint32_t frame, bool playing) {
    // State is set before the frame is applied, so an action of that frame that stops or jumps
    // again has the last word.
    Playing = playing;
    CurrFrame = std::min(frame, Data->FrameLength - 1);
    CurrTime = 0;
    applyFrame(CurrFrame, true);
}

void KivoAnim::gotoAndPlay(uint32_t frame) { jumpTo(frame, true); }
void KivoAnim::gotoAndStop(uint32_t frame) { jumpTo(frame, false); }

void KivoAnim::setTime(double seconds) {
    const double length = getAnimLength();
    // With four frames of 0.25 s and a length of 1 s, 2.6 becomes position 0.6, which is frame 2
    // with 0.1 s spent; -0.25 becomes 0.75, which is frame 3 with nothing spent.
    double position = std::isfinite(seconds) ? std::fmod(seconds, length) : 0;
    if (position < 0) position += length;
    // position / FrameTime lies in [0, FrameLength], so the cast is exact.
    const double frame = std::floor(position / Data->FrameTime);
    CurrFrame = std::min(static_cast<uint32_t>(std::min(frame, 4294967295.0)), Data->FrameLength - 1);
    CurrTime = std::max(0.0, position - CurrFrame * Data->FrameTime);
    applyFrame(CurrFrame, true);
}

void KivoAnim::update(qob::TimeEvent& event) { advance(event.UpdateDelta); }

void KivoAnim::advance(double dt) {
    if (!Playing) return;
    CurrTime += dt;
    const double frameTime = Data->FrameTime;
    // With 0.25 s frames and CurrTime at 0, a dt of 0.6 applies two frames in turn and leaves 0.1
    // s for the next call.
    for (int applied = 0; CurrTime >= frameTime; ++applied) {
        if (applied == MaxFramesPerUpdate) {
            // The remainder keeps the phase within a frame while the whole frames left over are
            // dropped; CurrFrame stays at the last one applied.
            CurrTime = std::fmod(CurrTime, frameTime);
            break;
        }
        CurrTime -= frameTime;
        // CurrFrame is stored before applyFrame, so a jump made by an action is kept; jumpTo also
        // zeroes CurrTime, which ends this loop.
        if (++CurrFrame >= Data->FrameLength) CurrFrame = 0;
        applyFrame(CurrFrame, false);
    }
}

// ---- stage -------------------------------------------------------------------------

void KivoAnim::setStage(KivoStage* stage, bool rebind) {
    KivoObjectContainer::setStage(stage, rebind);
    // The instances are not in the child list, so the stage has to be handed on to them here.
    for (auto& instance : RenderInstances) instance->setStage(stage, rebind);
}

void KivoAnim::addedToStage() {
    if (Data->FrameLength > 1) startListening();
}

void KivoAnim::removedFromStage(KivoStage*) { stopListening(); }

void KivoAnim::startListening() {
    qob::Time* clock = Timer ? Timer : qob::Time::Singleton;
    // Singleton is read on joining a stage, not at construction. A player already on this clock
    // returns here, so its listener is not added twice.
    if (!clock || clock == ListeningTo) return;
    stopListening();
    clock->frameListen(Listener);
    ListeningTo = clock;
}

void KivoAnim::stopListening() {
    if (ListeningTo) ListeningTo->stopFrameListen(Listener);
    ListeningTo = nullptr;
}

// ---- drawing, bounds, touch ----------------------------------------------------------

void KivoAnim::render(const Affine2D& modelView, double orientation) {
    // A negative scale on one axis flips the sign of the orientation; mirrored on both axes, the
    // signs cancel.
    Data->render(modelView, orientation * _scaleX * _scaleY, CurrFrame, RenderInstances, ColorMultVector,
                 ColorAddVector);
}

std::optional<Rectangle> KivoAnim::getLocalBounds() { return Data->getLocalBounds(CurrFrame, RenderInstances); }

bool KivoAnim::touchTest(TouchInfo& info, double localX, double localY) {
    return Data->touchTest(info, localX, localY, CurrFrame, RenderInstances, _stage);
}

// ---- the refused child list ------------------------------------------------------------

namespace {
[[noreturn]] void refuse() { throw runtime::Error(KivoAnim::NOT_SUPPORTED); }
}  // namespace

KivoObjectPtr KivoAnim::addChild(const KivoObjectPtr&) { refuse(); }
KivoObjectPtr KivoAnim::addChildAt(const KivoObjectPtr&, int) { refuse(); }
KivoObjectPtr KivoAnim::adoptChild(const KivoObjectPtr&, int) { refuse(); }
KivoObjectPtr KivoAnim::removeChild(KivoObject*) { refuse(); }
KivoObjectPtr KivoAnim::removeChildAt(int) { refuse(); }
void KivoAnim::removeChildren() { refuse(); }
KivoObjectPtr KivoAnim::getChildAt(int) const { refuse(); }
int KivoAnim::getChildIndex(const KivoObject*) const { refuse(); }
void KivoAnim::setChildIndex(KivoObject*, int) { refuse(); }
void KivoAnim::swapChildren(KivoObject*, KivoObject*) { refuse(); }
void KivoAnim::swapChildrenAt(int, int) { refuse(); }
KivoObject* KivoAnim::findChild(const std::string&) { refuse(); }

}  // namespace kivo
