/*
 * Plays the game from inside the process: it runs frames one by one, sends mouse or touch input
 * and reads the results from the display tree. Waits are counted in frames, so a play does not
 * depend on the speed of the machine. A level usually goes from startLevel through feedWish,
 * feedWrong or playToTheEnd, which pick a munchie with wish and reachable and move it with
 * dragOntoShark. Steps that go wrong return false through fail, which keeps the reason. The app,
 * the stores, the log hook and the game's statics are shared by the whole process, so the
 * constructor sets them up and the destructor puts them back.
 */
#include "tests/support/PlayHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "gulpo/play/Gameplay.h"
#include "gulpo/GulpoGame.h"
#include "gulpo/screens/LevelButton.h"
#include "gulpo/play/Munchie.h"
#include "gulpo/progress/SaveData.h"
#include "gulpo/play/Shark.h"
#include "gulpo/assets/Sounds.h"
#include "gulpo/screens/TitleScreen.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoStage.h"
#include "qob/Log.h"
#include "runtime/NativeApp.h"
#include "runtime/WorkerPool.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/input/Input.h"
#include "runtime/store/LocalStore.h"

namespace gulpotest {

namespace {

using Visitor = std::function<bool(kivo::KivoObject& object, const std::string& name)>;

// Depth first through the display tree, each object with its name: an
// animation's instances by their names there, everything else by its ID.
// Stops when `visit` returns false; returns whether it ran to the end.
bool walk(kivo::KivoObject& object, const std::string& name, const Visitor& visit) {
    // The object itself is visited before what it holds, so a search finds the outermost match,
    // which may be the root.
    if (!visit(object, name)) return false;
    // Tested before the container case, so that an animation's parts are reported by their names
    // in Insts and not by their IDs.
    if (auto* anim = dynamic_cast<kivo::KivoAnim*>(&object)) {
        // An instance may stand under several names or in both lists below. It is visited once,
        // under the first name met, so that counts such as coinSlots do not take it twice.
        std::set<const kivo::KivoObject*> seen;
        for (const auto& [instName, inst] : anim->Insts) {
            if (!inst || !seen.insert(inst.get()).second) continue;
            if (!walk(*inst, instName, visit)) return false;
        }
        // Adds the instances that have no entry in Insts.
        for (const auto& inst : anim->animInstances())
            if (inst && seen.insert(inst.get()).second && !walk(*inst, inst->ID, visit)) return false;
    } else if (auto* container = dynamic_cast<kivo::KivoObjectContainer*>(&object)) {
        for (int i = 0; i < container->numChildren(); ++i) {
            auto child = container->getChildAt(i);
            if (!walk(*child, child->ID, visit)) return false;
        }
    }
    return true;
}

// A null root gives null, so callers can pass playField() without checking it first.
template <class T>
T* firstOfType(kivo::KivoObject* root) {
    T* found = nullptr;
    if (root)
        walk(*root, root->ID, [&](kivo::KivoObject& o, const std::string&) {
            // Each visit overwrites the result. That is right only because the walk stops at the
            // first cast that succeeds.
            found = dynamic_cast<T*>(&o);
            return found == nullptr;
        });
    return found;
}

// Needs lo <= hi. With limits 15 and 100, 3 becomes 15 and 120 becomes 100.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

// Compared with the area, so a 240x320 window counts as small too.
constexpr int SmallWindowPixels = 320 * 240;
constexpr double HighlightedScale = 1.05;  // between a button's 1 and 1.1
// A pause between two steps of a reward must be shorter than this, or waitForReward takes it for
// the end.
constexpr int StillFrames = 2 * PlayHarness::FramesPerSecond;
constexpr double EdgeMargin = 15;  // presses stay this far inside the play area
constexpr double Reach = 45;       // how far from a munchie's centre a press may be
constexpr double Crowd = 75;       // no other munchie this close to a press (the game grabs within 60)

}  // namespace

// ---- set-up -------------------------------------------------------------------

std::filesystem::path PlayHarness::libraryFolder() { return std::filesystem::path(GULPO_ASSET_LIBRARY).parent_path(); }

// Writes the statuses as an array in text: {3, 0, 1} becomes "[3,0,1]" and no statuses "[]". It
// closes every open store, before and after, so call it between plays and not during one.
void PlayHarness::writeSave(const std::filesystem::path& storeDir, const std::vector<int32_t>& statuses) {
    runtime::LocalStore::closeAll();
    auto store = runtime::LocalStore::open(gulpo::SaveData::StoreName, storeDir.string());
    std::string list = "[";
    for (size_t i = 0; i < statuses.size(); ++i) list += (i ? "," : "") + std::to_string(statuses[i]);
    store->set(gulpo::SaveData::LevelsEntry, list + "]");
    store->flush();
    runtime::LocalStore::closeAll();
}

// Loads through the game's own SaveData::init, so the result is what the game itself would see.
// StoreFolder is put back afterwards, but the shared Levels keep what was read here.
std::vector<int32_t> PlayHarness::readSave(const std::filesystem::path& storeDir) {
    runtime::LocalStore::closeAll();
    const std::string folder = gulpo::SaveData::StoreFolder;
    gulpo::SaveData::StoreFolder = storeDir.string();
    gulpo::SaveData::init();
    std::vector<int32_t> statuses(gulpo::SaveData::Levels.begin(), gulpo::SaveData::Levels.end());
    gulpo::SaveData::StoreFolder = folder;
    runtime::LocalStore::closeAll();
    return statuses;
}

// The first harness of a process opens the window and later ones reuse it, changing its size if
// needed. The renderThread option therefore counts only for the harness that opens it. If the
// window does not open, failure is set and no game is made, so check failure before playing.
PlayHarness::PlayHarness(PlayOptions options) : options_(std::move(options)) {
    auto& app = runtime::NativeApp::get();
    if (!app.hasWindow()) {
        // The software rasteriser's helper threads cost more than they give
        // on the small windows most plays use (and tests run side by side).
        if (options_.width * options_.height <= SmallWindowPixels) setenv("LP_NUM_THREADS", "0", 0);
        runtime::LaunchOptions launch;
        launch.headless = true;
        launch.virtualTime = true;  // sounds follow the frames too
        launch.windowWidth = options_.width;
        launch.windowHeight = options_.height;
        launch.renderThread = options_.renderThread;
        runtime::AudioOutput::get().followFrames();
        if (!app.start(launch, "gulpo")) {
            fail("the headless window did not open");
            return;
        }
    } else if (app.stageWidth() != options_.width || app.stageHeight() != options_.height) {
        app.setWindowSize(options_.width, options_.height);
        // Runs the app directly, so this frame is not in frameCount and calls no hooks.
        app.runFrame();
    }
    // An app started without virtual time gets a clock made from its frame number: frame 1 is 17
    // ms, frame 90 is 1500 ms. Working from the total keeps the rounding from adding up over a
    // long play.
    if (!app.options().virtualTime)
        app.setTimeSource([&app] { return static_cast<int>(std::llround(app.frameNumber() * 1000.0 / 60)); });
    // Seeded before the game is made, so that random choices during start-up also follow the
    // chosen seed.
    app.seedRandom(options_.seed);
    runtime::Input::get().setMaxTouchPoints(options_.touch ? runtime::Input::TOUCH_POINTS_OF_A_TOUCH_DEVICE : -1);
    app.setInstallDirectory((options_.installDir.empty() ? libraryFolder() : options_.installDir).string());
    app.cancelExit();
    app.resetLaunchNotification();
    runtime::LocalStore::closeAll();
    gulpo::SaveData::StoreFolder = options_.storeDir.string();
    // The wait below ends on this flag, so a value left by an earlier play would end it at once.
    gulpo::GulpoGame::StartFailed = false;
    // The hook holds this harness, so the destructor has to remove it.
    qob::Log::LogHook = [this](int, const std::string& message) { log += message + "\n"; };

    // Made last, so that start-up already uses the seed, folders and log hook set above.
    game = std::make_unique<gulpo::GulpoGame>();
    // Ends early when start-up fails. That case leaves failure unset, and a test reads it from
    // GulpoGame::StartFailed.
    waitFor([this] { return gulpo::GulpoGame::StartFailed || titleScreen(); }, 600);
    if (!gulpo::GulpoGame::StartFailed && !waitForTitle()) fail("the title screen did not show after start-up");
}

// The game ends first, while its store folder and the log hook are still in place. The window
// stays open for the next harness.
PlayHarness::~PlayHarness() {
    auto& app = runtime::NativeApp::get();
    game.reset();  // its end resets the game's statics, the library among them
    gulpo::SaveData::StoreFolder.clear();
    gulpo::GulpoGame::StartFailed = false;
    runtime::LocalStore::closeAll();
    qob::Log::LogHook = nullptr;
    runtime::Input::get().setMaxTouchPoints(-1);
    // The same condition as in the constructor: a time source was set only when virtual time was
    // off.
    if (!app.options().virtualTime) app.setTimeSource(nullptr);
    app.setInstallDirectory("");
    app.cancelExit();
}

// The result is always false, so a step can end with "return fail(...)" or "ok || fail(...)". A
// later failure replaces the earlier text.
bool PlayHarness::fail(const std::string& why) {
    failure = why;
    return false;
}

// ---- frames -------------------------------------------------------------------

void PlayHarness::frame() {
    if (beforeFrame) beforeFrame();
    runtime::NativeApp::get().runFrame();
    // Lets work handed to the pool finish here, so that what the next frame sees does not depend
    // on thread timing.
    runtime::WorkerPool::drain();
    ++frameCount;
    if (afterFrame) afterFrame();
    // Has to follow every frame, because a new playback is noticed only by comparing the channels
    // with those of the frame before.
    listen();
}

void PlayHarness::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

// Asks before the first frame and once more after the last: a limit of 3 runs at most 3 frames and
// asks up to 4 times. Nothing runs after the call that returns true, so what a condition stored in
// its captured variables is still current for the caller.
bool PlayHarness::waitFor(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        frame();
    }
    return done();
}

// Needs `quiet` unchanged looks in a row, and a change starts the count again. With quiet 3 and a
// change in frame 2, it returns after frame 5. Values are compared exactly, so the slowest drift
// still counts as movement, and so does a look of another length.
bool PlayHarness::waitForStill(const std::function<std::vector<double>()>& look, int quiet, int limit) {
    auto last = look();
    int still = 0;
    for (int i = 0; i < limit && still < quiet; ++i) {
        frame();
        auto now = look();
        still = now == last ? still + 1 : 0;
        last = std::move(now);
    }
    return still >= quiet;
}

// What the player hears: a new playback of an item's name tells the wish.
void PlayHarness::listen() {
    const auto& slots = gulpo::Sounds::EffectChannels;
    // The remembered channels are weak pointers, so the harness does not keep a finished playback
    // alive.
    lastChannels_.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const auto& slot = slots[i];
        // Comparing channels and not sounds lets the same name, spoken again on a new channel,
        // count as a new playback.
        if (slot.Channel && slot.Channel != lastChannels_[i].lock()) {
            // Sounds that are not item names match nothing here and leave the last heard wish as
            // it was.
            for (const auto& [item, sound] : gulpo::Sounds::MunchieNames)
                if (sound && sound == slot.OriginalSound) heard_ = item;
        }
        lastChannels_[i] = slot.Channel;
    }
}

// ---- the display tree ---------------------------------------------------------------

kivo::KivoStage* PlayHarness::stage() const { return gulpo::GulpoGame::GameStage.get(); }

// Searches the stage's direct children only. The pointer is borrowed and holds only as long as the
// field exists.
gulpo::Gameplay* PlayHarness::playField() const {
    auto* s = stage();
    if (!s) return nullptr;
    for (int i = 0; i < s->numChildren(); ++i)
        if (auto* field = dynamic_cast<gulpo::Gameplay*>(s->getChildAt(i).get())) return field;
    return nullptr;
}

gulpo::Shark* PlayHarness::shark() const { return firstOfType<gulpo::Shark>(playField()); }

// Returns owning pointers, so a munchie can still be asked for its parent after it was eaten, as
// dragOntoShark does.
std::vector<std::shared_ptr<gulpo::Munchie>> PlayHarness::munchies() const {
    std::vector<std::shared_ptr<gulpo::Munchie>> found;
    if (auto* field = playField())
        for (int i = 0; i < field->numChildren(); ++i)
            if (auto m = std::dynamic_pointer_cast<gulpo::Munchie>(field->getChildAt(i))) found.push_back(m);
    return found;
}

gulpo::TitleScreen* PlayHarness::titleScreen() const {
    auto* s = stage();
    if (!s) return nullptr;
    for (int i = 0; i < s->numChildren(); ++i)
        if (auto* title = dynamic_cast<gulpo::TitleScreen*>(s->getChildAt(i).get())) return title;
    return nullptr;
}

// Levels count from 0 here, while the failure messages add 1: level 0 is reported as "level 1".
gulpo::LevelButton* PlayHarness::levelButton(int level) const {
    auto* title = titleScreen();
    if (!title) return nullptr;
    for (int i = 0; i < title->numChildren(); ++i)
        if (auto* button = dynamic_cast<gulpo::LevelButton*>(title->getChildAt(i).get());
            button && button->Level == level)
            return button;
    return nullptr;
}

// Null also when the button exists but is hidden, so startLevel and resume can use it as a sign
// that the level is in play.
kivo::KivoObject* PlayHarness::pauseButton() const {
    auto* field = playField();
    auto* button = field ? named(*field, "PauseButton") : nullptr;
    return button && showing(*button) ? button : nullptr;
}

// Recognised by having both buttons among its instances. It is returned even while it is still
// opening; waitForDialog checks that it is ready.
kivo::KivoAnim* PlayHarness::pauseDialog() const {
    auto* s = stage();
    if (!s) return nullptr;
    for (int i = 0; i < s->numChildren(); ++i)
        if (auto* anim = dynamic_cast<kivo::KivoAnim*>(s->getChildAt(i).get());
            anim && anim->Insts.count("ResumeButton") && anim->Insts.count("MenuButton"))
            return anim;
    return nullptr;
}

int PlayHarness::coinsInPlace() const {
    int coins = 0;
    for (int n : coinSlots()) coins += n;
    return coins;
}

// One number per slot, in the order of the walk, each the count of the slot's children. Without a
// level in play the list is empty, so coinsInPlace gives 0.
std::vector<int> PlayHarness::coinSlots() const {
    std::vector<int> slots;
    auto* field = playField();
    auto* scenery = field ? named(*field, "Scenery") : nullptr;
    if (!scenery) return slots;
    walk(*scenery, scenery->ID, [&](kivo::KivoObject& o, const std::string& name) {
        if (name == "coin1" || name == "coin2" || name == "coin3")
            if (auto* slot = dynamic_cast<kivo::KivoObjectContainer*>(&o)) slots.push_back(slot->numChildren());
        return true;
    });
    return slots;
}

// A missing button gives -1, which keeps it apart from a level with no stars.
int PlayHarness::starsShown(int level) const {
    auto* button = levelButton(level);
    if (!button) return -1;
    int stars = 0;
    for (const char* frameName : {"star1", "star2", "star3"}) {
        auto* frame = named(*button, frameName);
        auto* star = frame ? named(*frame, "star") : nullptr;
        stars += star && showing(*star);
    }
    return stars;
}

// False also when the level has no button, so false alone does not prove that a level is open.
bool PlayHarness::lockedShown(int level) const {
    auto* button = levelButton(level);
    auto* chains = button ? named(*button, "chains") : nullptr;
    return chains && showing(*chains);
}

// The limit lies halfway, so a button still growing counts once it has passed 1.05.
bool PlayHarness::highlighted(int level) const {
    auto* button = levelButton(level);
    return button && button->scaleX() > HighlightedScale;
}

// Gives the first text that is not empty, whether or not it is visible, or an empty string if
// there is none.
std::string PlayHarness::shownText(kivo::KivoObject& munchie) {
    std::string text;
    walk(munchie, munchie.ID, [&](kivo::KivoObject& o, const std::string&) {
        if (auto* t = dynamic_cast<kivo::KivoBaseText*>(&o)) text = t->getText();
        return text.empty();
    });
    return text;
}

// Matches the names that walk reports: those in Insts inside an animation, IDs elsewhere. The
// first match wins, and the root itself can be it.
kivo::KivoObject* PlayHarness::named(kivo::KivoObject& root, const std::string& name) {
    kivo::KivoObject* found = nullptr;
    walk(root, root.ID, [&](kivo::KivoObject& o, const std::string& n) {
        if (n == name) found = &o;
        return found == nullptr;
    });
    return found;
}

// One hidden or fully transparent ancestor is enough to make this false. Being covered by
// something else or lying outside the window is not considered.
bool PlayHarness::showing(const kivo::KivoObject& object) {
    if (!object.stage()) return false;
    for (const kivo::KivoObject* o = &object; o; o = o->parent())
        if (!o->visible || o->alpha <= 0) return false;
    return true;
}

kivo::Point PlayHarness::windowPos(kivo::KivoObject& object, kivo::Point local) const {
    return object.getLocalToGlobalTransform().transformPoint(local.x, local.y);
}

// Takes the stage's logical coordinates to window ones, so that presses land correctly at any
// window size. Needs a running game, as the stage is used unchecked.
kivo::Point PlayHarness::windowPosOfStagePoint(kivo::Point p) const {
    return stage()->getLocalTransform().transformPoint(p.x, p.y);
}

// The result goes straight to tap, which takes window coordinates. A box at x 100 with width 40
// has its centre at 120.
std::optional<kivo::Point> PlayHarness::windowCentre(kivo::KivoObject& object) const {
    auto bounds = object.getBounds(nullptr);
    if (!bounds) return std::nullopt;
    return kivo::Point{bounds->x + bounds->width / 2, bounds->y + bounds->height / 2};
}

// ---- input ----------------------------------------------------------------------

void PlayHarness::press(kivo::Point p, int finger) {
    ++inputEvents;
    if (options_.touch) runtime::Input::get().touchBegin(finger, p.x, p.y);
    else runtime::Input::get().mouseDown(p.x, p.y);
    // Each event gets a frame of its own, so the game handles the press before any move or release
    // that follows.
    frame();
}

void PlayHarness::moveTo(kivo::Point p, int finger) {
    ++inputEvents;
    if (options_.touch) runtime::Input::get().touchMove(finger, p.x, p.y);
    else runtime::Input::get().mouseMove(p.x, p.y);
    frame();
}

void PlayHarness::release(kivo::Point p, int finger) {
    ++inputEvents;
    if (options_.touch) runtime::Input::get().touchEnd(finger, p.x, p.y);
    else runtime::Input::get().mouseUp(p.x, p.y);
    frame();
}

void PlayHarness::tap(kivo::Point p) {
    press(p);
    release(p);
}

// Both events arrive before the frame runs, unlike tap, where the game gets a frame between them.
void PlayHarness::tapInOneFrame(kivo::Point p) {
    inputEvents += 2;
    auto& in = runtime::Input::get();
    if (options_.touch) {
        in.touchBegin(1, p.x, p.y);
        in.touchEnd(1, p.x, p.y);
    } else {
        in.mouseDown(p.x, p.y);
        in.mouseUp(p.x, p.y);
    }
    frame();
}

void PlayHarness::leaveWindow() {
    ++inputEvents;
    runtime::Input::get().mouseLeave();
    frame();
}

// The key is down for exactly one frame before it is let go.
void PlayHarness::key(uint32_t keyCode, bool alt) {
    const uint32_t charCode = runtime::Input::charCodeOfKey(keyCode, false);
    inputEvents += 2;
    runtime::Input::get().keyDown(keyCode, charCode, false, false, alt);
    frame();
    runtime::Input::get().keyUp(keyCode, charCode, false, false, alt);
    frame();
}

void PlayHarness::resizeWindow(int width, int height) {
    runtime::NativeApp::get().setWindowSize(width, height);
    frame();
}

// ---- playing -----------------------------------------------------------------------

std::vector<double> PlayHarness::titleLook() const {
    // Packs what a reward can change into numbers for waitForStill. Each button adds 9 values:
    // scale, tint, lock and two for each of three stars. The field's value is there only while a
    // field exists, so its removal changes the length and counts as movement.
    std::vector<double> look;
    auto* title = titleScreen();
    if (!title) return look;
    look.push_back(title->y());
    if (auto* field = playField()) look.push_back(field->numChildren());  // coins flying to a button
    for (int i = 0; i < title->numChildren(); ++i) {
        auto* button = dynamic_cast<gulpo::LevelButton*>(title->getChildAt(i).get());
        if (!button) continue;
        look.push_back(button->scaleX());
        look.push_back(button->tint());
        look.push_back(lockedShown(button->Level));
        for (const char* frameName : {"star1", "star2", "star3"}) {
            auto* frame = named(*button, frameName);
            auto* star = frame ? named(*frame, "star") : nullptr;
            look.push_back(star && showing(*star));
            // A missing star gives -1, so that it differs from one shrunk to scale 0.
            look.push_back(star ? star->scaleX() : -1);
        }
    }
    return look;
}

// The title counts only once it rests at y 0, so that buttons are not tapped while they still move
// with it.
bool PlayHarness::waitForTitle() {
    return waitFor([this] {
        auto* title = titleScreen();
        return title && title->y() == 0;
    });
}

bool PlayHarness::waitForReward() {
    if (!waitForTitle()) return fail("the title screen did not come back");
    if (!waitForStill([this] { return titleLook(); }, StillFrames)) return fail("the reward did not end");
    return true;
}

// Only taps and does not wait for a level to start, so it also suits taps that should start
// nothing.
bool PlayHarness::tapLevel(int level) {
    if (!waitForTitle()) return fail("no title screen to start level " + std::to_string(level + 1) + " from");
    auto* button = levelButton(level);
    auto centre = button ? windowCentre(*button) : std::nullopt;
    if (!centre) return fail("no button for level " + std::to_string(level + 1));
    tap(*centre);
    return true;
}

bool PlayHarness::startLevel(int level) {
    // Forgets a wish heard in an earlier level, which would otherwise be taken for this level's
    // first.
    heard_.reset();
    if (!tapLevel(level)) return false;
    // In play: the title screen gone, the pause button shown, the first munchie out.
    if (!waitFor([this] { return !titleScreen() && pauseButton() && !munchies().empty(); }, 10 * FramesPerSecond))
        return fail("level " + std::to_string(level + 1) + " did not start");
    return true;
}

// A letter showing in the shark's thought wins. Otherwise the last item name heard counts, until a
// meal or a new level clears it.
std::optional<std::string> PlayHarness::wish() const {
    if (auto* s = shark()) {
        auto* letter = dynamic_cast<kivo::KivoBaseText*>(named(*s, "ThoughtLetter"));
        if (letter && showing(*letter) && !letter->getText().empty()) return letter->getText();
    }
    return heard_;
}

// Finds where to press, in stage space, so that the game grabs this munchie and no other. Gives
// nothing if it is hidden, too far outside, crowded or near the pause button.
std::optional<kivo::Point> PlayHarness::grabPoint(const gulpo::Munchie& munchie,
                                                  const std::vector<std::shared_ptr<gulpo::Munchie>>& all) const {
    auto& m = const_cast<gulpo::Munchie&>(munchie);
    if (!showing(m)) return std::nullopt;
    const kivo::Point at = m.localToGlobal();
    const double w = gulpo::GulpoGame::LogicalScreenWidth, h = gulpo::GulpoGame::LogicalScreenHeight;
    // Moves the point inside the play area. For a munchie at x -20 the press is at 15, 35 away and
    // within Reach; at x -40 it would be 55 away, and the munchie is refused.
    const kivo::Point press{clampTo(at.x, EdgeMargin, w - EdgeMargin), clampTo(at.y, EdgeMargin, h - EdgeMargin)};
    if (std::abs(press.x - at.x) > Reach || std::abs(press.y - at.y) > Reach) return std::nullopt;
    for (const auto& other : all) {
        if (other.get() == &munchie) continue;
        const kivo::Point o = other->localToGlobal();
        // Both distances must be small to refuse: a neighbour 80 to the side at the same height
        // does not matter.
        if (std::abs(o.x - press.x) <= Crowd && std::abs(o.y - press.y) <= Crowd) return std::nullopt;
    }
    // A press on the pause button would pause the game as well.
    if (auto* button = pauseButton()) {
        // Bounds are taken in stage space, to match the press point.
        if (auto b = button->getBounds(stage())) {
            if (press.x > b->x - EdgeMargin && press.x < b->x + b->width + EdgeMargin && press.y > b->y - EdgeMargin &&
                press.y < b->y + b->height + EdgeMargin)
                return std::nullopt;
        }
    }
    return press;
}

// With `wanted` it looks for a munchie showing `word`, without it for one showing anything else.
// `at` is written only when one is found.
std::shared_ptr<gulpo::Munchie> PlayHarness::reachable(const std::string& word, bool wanted, kivo::Point& at) const {
    const auto all = munchies();
    for (const auto& munchie : all) {
        if ((shownText(*munchie) == word) != wanted) continue;
        if (auto press = grabPoint(*munchie, all)) {
            at = *press;
            return munchie;
        }
    }
    return nullptr;
}

// Presses the munchie at `at` (stage space) and drags it so that it lands
// on the shark; true when the shark ate it.
bool PlayHarness::dragOntoShark(const std::shared_ptr<gulpo::Munchie>& munchie, kivo::Point at) {
    auto* field = playField();
    // Read before the press, which runs a frame in which things may move, so that it belongs to
    // the same moment as `at`.
    const kivo::Point from = munchie->localToGlobal();
    press(windowPosOfStagePoint(at));
    // The grab keeps the munchie where it was relative to the finger.
    auto* s = shark();
    if (!s) return false;
    const kivo::Point to = s->localToGlobal();
    // Keeps the grab's offset: a munchie at x 100 pressed at 110, with the shark at 400, needs the
    // finger at 410 to land on the shark.
    const kivo::Point finger{to.x - (from.x - at.x), to.y - (from.y - at.y)};
    moveTo(windowPosOfStagePoint(finger));
    // An eaten munchie is no longer a child of the field. This is read before the release, so only
    // the move itself can count as the meal.
    const bool eaten = munchie->parent() != field;
    release(windowPosOfStagePoint(finger));
    return eaten;
}

// Leaves the finger down, so the caller has to release it. `at` comes back in window coordinates,
// ready for moveTo and release, unlike the stage point from reachable.
std::shared_ptr<gulpo::Munchie> PlayHarness::grab(kivo::Point& at, bool wanted, int finger) {
    std::shared_ptr<gulpo::Munchie> target;
    kivo::Point stagePoint;
    waitFor([&] {
        const auto all = munchies();
        const auto w = wish();
        for (const auto& munchie : all) {
            if (wanted && (!w || shownText(*munchie) != *w)) continue;
            if (auto p = grabPoint(*munchie, all)) {
                stagePoint = *p;
                target = munchie;
                return true;
            }
        }
        return false;
    });
    if (!target) {
        fail("no munchie to grab");
        return nullptr;
    }
    at = windowPosOfStagePoint(stagePoint);
    press(at, finger);
    return target;
}

// A drag can miss because things move while it runs, so up to five are tried, each with the wish
// and the munchies looked up afresh.
bool PlayHarness::feedWish() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string wanted;
        kivo::Point at;
        std::shared_ptr<gulpo::Munchie> target;
        if (!waitFor([&] {
                auto w = wish();
                if (!w) return false;
                wanted = *w;
                target = reachable(wanted, true, at);
                return target != nullptr;
            }))
            return fail("no munchie showing the wish (" + wish().value_or("none") + ") to grab");
        if (dragOntoShark(target, at)) {
            // The eaten item's name must not pass for the next wish.
            heard_.reset();
            return true;
        }
    }
    return fail("\"" + wish().value_or("none") + "\" dragged onto the shark was not eaten");
}

// Succeeds only if the shark refuses the item, leaves its patrol height and returns to it, so the
// next step starts with the shark back on patrol.
bool PlayHarness::feedWrong() {
    kivo::Point at;
    std::shared_ptr<gulpo::Munchie> target;
    if (!waitFor([&] {
            auto w = wish();
            target = w ? reachable(*w, false, at) : nullptr;
            return target != nullptr;
        }))
        return fail("no unwanted munchie to grab");
    auto* s = shark();
    // Taken before the drag, whose frames may already start the reaction.
    const double patrolY = s->y();
    if (dragOntoShark(target, at)) return fail("the shark ate \"" + shownText(*target) + "\", which it did not want");
    // The shark rams a container and swims back.
    if (!waitFor([&] { return s->y() != patrolY; }, 30)) return fail("the shark did not react to a wrong item");
    if (!waitFor([&] { return s->y() == patrolY; }, 5 * FramesPerSecond)) return fail("the shark did not swim back");
    return true;
}

// Waits for full scale, so that the dialog's buttons have stopped growing before one is tapped.
bool PlayHarness::waitForDialog() {
    return waitFor(
        [this] {
            auto* dialog = pauseDialog();
            return dialog && dialog->scaleX() == 1 && showing(*dialog);
        },
        2 * FramesPerSecond);
}

bool PlayHarness::pauseWithButton() {
    auto* button = pauseButton();
    auto centre = button ? windowCentre(*button) : std::nullopt;
    if (!centre) return fail("no pause button showing");
    tap(*centre);
    return waitForDialog() || fail("the pause button did not open the dialog");
}

bool PlayHarness::pauseWithEscape() {
    key(gulpo::GulpoGame::KeyEscape);
    return waitForDialog() || fail("Escape did not open the pause dialog");
}

bool PlayHarness::resume() {
    auto* dialog = pauseDialog();
    auto* button = dialog ? dialog->inst("ResumeButton").get() : nullptr;
    auto centre = button ? windowCentre(*button) : std::nullopt;
    if (!centre) return fail("no resume button");
    tap(*centre);
    // The dialog being gone is not enough: the pause button must show again as well.
    return waitFor([this] { return !pauseDialog() && pauseButton(); }, FramesPerSecond) ||
           fail("the resume button did not go back to the level");
}

bool PlayHarness::backToMenu() {
    auto* dialog = pauseDialog();
    auto* button = dialog ? dialog->inst("MenuButton").get() : nullptr;
    auto centre = button ? windowCentre(*button) : std::nullopt;
    if (!centre) return fail("no menu button");
    tap(*centre);
    return waitForTitle() || fail("the menu button did not open the title screen");
}

// Each round is one drag, and a miss uses up a round too, so a level that never ends fails after
// 100.
bool PlayHarness::playToTheEnd() {
    for (int meals = 0; meals < 100; ++meals) {
        std::string wanted;
        kivo::Point at;
        std::shared_ptr<gulpo::Munchie> target;
        if (!waitFor([&] {
                if (titleScreen()) return true;
                auto w = wish();
                if (!w) return false;
                wanted = *w;
                target = reachable(wanted, true, at);
                return target != nullptr;
            }))
            return fail("no munchie showing the wish (" + wish().value_or("none") + ") to grab");
        // The wait ends for either of two reasons. If the title screen came, there is no target to
        // drag.
        if (titleScreen()) return true;
        // After a miss the heard wish is kept, since the shark still wants the same item.
        if (dragOntoShark(target, at)) heard_.reset();
    }
    return fail("the level did not end");
}

// The wrong items come first, right after the start, so they are all refused before the first
// meal. It returns once the reward on the title screen has come to rest.
bool PlayHarness::finishLevel(int level, int wrong) {
    if (!startLevel(level)) return false;
    for (int i = 0; i < wrong; ++i)
        if (!feedWrong()) return false;
    return playToTheEnd() && waitForReward();
}

}  // namespace gulpotest
