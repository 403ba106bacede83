#include "gulpo/GulpoGame.h"

#include <algorithm>

#include "gulpo/assets/LibraryAssets.h"
#include "gulpo/assets/Resources.h"
#include "gulpo/assets/Sounds.h"
#include "gulpo/play/Gameplay.h"
#include "gulpo/progress/Levels.h"
#include "gulpo/progress/SaveData.h"
#include "gulpo/screens/Dimmer.h"
#include "gulpo/screens/PauseDialog.h"
#include "gulpo/screens/Retired.h"
#include "gulpo/screens/TitleScreen.h"
#include "kivo/KivoLibrary.h"
#include "kivo/KivoUtils.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "qob/Console.h"
#include "qob/Localize.h"
#include "qob/NumberConvert.h"
#include "qob/Time.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"
#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/input/KeyboardEvent.h"

namespace gulpo {

namespace {

// The metrics before the stage first reports its size: the 1024 x 768
// screen at 132 dots per inch the game was laid out for.
constexpr int32_t BASE_HEIGHT = 768;
constexpr int32_t BASE_WIDTH = 1024;
constexpr double BASE_DPI = 132;

}  // namespace

GulpoGame* GulpoGame::Singleton = nullptr;
bool GulpoGame::StartFailed = false;
std::shared_ptr<kivo::KivoStage> GulpoGame::GameStage;
std::shared_ptr<Gameplay> GulpoGame::CurrGame;
int32_t ScreenMetrics::LogicalScreenHeight = BASE_HEIGHT;
int32_t ScreenMetrics::LogicalScreenWidth = BASE_WIDTH;
double GulpoGame::AspectRatio = static_cast<double>(BASE_HEIGHT) / BASE_WIDTH;
std::shared_ptr<kivo::KivoObjectContainer> GulpoGame::CenterStage;
double GulpoGame::CenterScreenOffset = 0;
double GulpoGame::ScreenDPI = BASE_DPI;
double GulpoGame::ScreenSizeFactor = 1;
double GulpoGame::BackgroundDensityAdjust = 1;
double GulpoGame::DebugScale = 1;

namespace {

// Both entrances start in postResourceLoad, so with these values the title screen settles just
// after the play field.
constexpr double DROP_IN_TIME = 0.4;
constexpr double SHADE_ALPHA = 0.3;
constexpr double SHADE_FADE_IN = 0.5;
constexpr double SLIDE_IN_TIME = 0.5;

}  // namespace

GulpoGame::GulpoGame() : Display(std::make_shared<runtime::Sprite>()) { Singleton = this; }

GulpoGame::~GulpoGame() {
    auto& app = runtime::NativeApp::get();
    if (onActivate_) app.removeEventListener(runtime::NativeApp::ACTIVATE, onActivate_);
    if (onDeactivate_) app.removeEventListener(runtime::NativeApp::DEACTIVATE, onDeactivate_);
    if (onResize_) app.removeEventListener(runtime::NativeApp::RESIZE, onResize_);
    if (onKey_) app.removeEventListener(runtime::KeyboardEvent::KEY_DOWN, onKey_);
    if (consoleSetUp_) qob::Console::dispose();
    resetStatics();
    if (Display->parent()) app.stage().removeChild(*Display);
    if (Singleton == this) Singleton = nullptr;
}

void GulpoGame::resetStatics() {
    // The screens first: they hold the play field weakly and the stage's children strongly.
    Gameplay::Screens = {};
    if (TitleScreen::Singleton) TitleScreen::Singleton->removeFromParent();
    TitleScreen::Singleton = nullptr;
    PauseDialog::close();
    Dimmer::DimQuad.reset();
    Retired::release();  // after close(), which retires the dialog
    CurrGame.reset();
    Gameplay::GameTime = nullptr;
    GameAssets::Current = std::make_shared<LibraryAssets>();  // and forgets what it warned about
    CenterStage.reset();
    GameStage.reset();
    Resources::reset();
    Sounds::reset();
    SaveData::reset();
    Levels::reset();
    LogicalScreenHeight = BASE_HEIGHT;
    LogicalScreenWidth = BASE_WIDTH;
    AspectRatio = static_cast<double>(BASE_HEIGHT) / BASE_WIDTH;
    CenterScreenOffset = 0;
    ScreenDPI = BASE_DPI;
    ScreenSizeFactor = 1;
    BackgroundDensityAdjust = 1;
    DebugScale = 1;
}

// Matches exact heights only. 768 at 132 and 1536 at 264 are both about 5.8 inches tall, so at
// equal aspect ratios they end up with the same ScreenDPI. An unlisted height such as 1080 keeps
// 72.
double GulpoGame::substituteDPI(int stageHeight) {
    switch (stageHeight) {
        case 1536: return 264;
        case 768: return 132;
        case 640: return 326;
        case 320: return 163;
        default: return 72;
    }
}

// ---- start-up ------------------------------------------------------------------

void GulpoGame::appInitialized(const std::vector<std::string>&) {
    auto& app = runtime::NativeApp::get();
    app.stage().addChild(Display);
    GameStage = kivo::KivoStage::create(app, [this](const auto& context) {
        if (!context) {
            qob::Log::error("No GPU context: the game cannot draw");
            return;
        }
        stageReady();
    });
}

void GulpoGame::stageReady() {
    // Whatever the application showed while it waited goes; the engine stage draws everything now.
    Display->removeChildren();
    auto& app = runtime::NativeApp::get();
    finishStartup(app.stageWidth(), app.stageHeight());
    // Set last, so no frame is drawn before finishStartup has returned.
    ready_ = true;
}

// The logical height is fixed and the width follows the window's shape. For 1920 x 1080 the aspect
// ratio is 0.5625, the logical width 1365 (from 1365.33), CenterScreenOffset 170.5, the density
// 1.40625 and BackgroundDensityAdjust 0.75. With 72 reported, substituteDPI gives 72 again and
// ScreenDPI becomes 38.4. Both w and h must be above zero, since they end up as divisors.
double GulpoGame::applyScreenMetrics(int w, int h, double reportedDPI) {
    AspectRatio = static_cast<double>(h) / w;
    LogicalScreenHeight = 768;
    LogicalScreenWidth = qob::toInt32(768 / AspectRatio);
    CenterScreenOffset = (LogicalScreenWidth - 1024) / 2.0;
    const double density = h / 768.0;
    kivo::KivoUtils::ScreenPixelDensity = density;
    kivo::KivoUtils::DefaultRenderQuality = "high";
    BackgroundDensityAdjust = density * 1024 / w;
    const double d = reportedDPI == 72 ? substituteDPI(h) : reportedDPI;
    ScreenDPI = 1024 / (w / d);
    ScreenSizeFactor = ScreenDPI / 132;
    return d;
}

// The smaller of the two ratios wins, so neither side overflows the window. With DebugScale at 1,
// a 1024 x 768 logical screen in a 1920 x 1080 window gets min(1.875, 1.40625) = 1.40625, is 1440
// pixels wide and sits at x = 240, y = 0. A zero size leaves the previous fit in place.
void GulpoGame::fitToWindow(int w, int h) {
    if (!GameStage || w <= 0 || h <= 0) return;
    const double scale =
        std::min(static_cast<double>(w) / LogicalScreenWidth, static_cast<double>(h) / LogicalScreenHeight) *
        DebugScale;
    GameStage->setScaleX(scale);
    GameStage->setScaleY(scale);
    GameStage->setX((w - LogicalScreenWidth * scale) / 2);
    GameStage->setY((h - LogicalScreenHeight * scale) / 2);
}

void GulpoGame::windowResized() {
    auto& window = runtime::NativeApp::get();
    // The engine stage draws into a back buffer of its viewport's size: it
    // follows the window, or a window grown past its first size would show
    // the scaled play area cut off, with black beside it.
    if (GameStage && GameStage->Context && !GameStage->Context->disposed()) GameStage->setViewport();
    // Still done when the context is missing or disposed, so scale and position follow the window
    // regardless.
    fitToWindow(window.stageWidth(), window.stageHeight());
}

void GulpoGame::finishStartup(int w, int h) {
    // The size is logged before and again after the screen metrics are
    // worked out: the start-up has always written the line twice, so logs
    // of every version read the same, and a reader of the log can tell a run
    // that stopped inside the metrics (one line) from one that got past them.
    const std::string size = "Stage: " + std::to_string(w) + "x" + std::to_string(h);
    qob::Log::info(size);
    const double d = applyScreenMetrics(w, h, runtime::NativeApp::get().screenDPI());
    qob::Log::info(size);
    const double density = kivo::KivoUtils::ScreenPixelDensity;
    GameStage->setScaleX(density * DebugScale);
    GameStage->setScaleY(density * DebugScale);
    Display->setScaleX(density);
    Display->setScaleY(density);
    qob::Log::info("ReportedDPI: " + qob::numberToString(d) + " EffectiveDPI: " + qob::numberToString(ScreenDPI) +
                   " ScreenSizeFactor: " + qob::numberToString(ScreenSizeFactor));
    qob::Console::HotCornerSize = 0.5 * d;  // half an inch

    qob::Localize::init();
    SaveData::init();
    Levels::init();

    CenterStage = std::make_shared<kivo::KivoObjectContainer>();
    GameStage->addChild(CenterStage);
    CenterStage->setX(CenterScreenOffset);

    auto& app = runtime::NativeApp::get();
    onActivate_ = runtime::makeListener([this](runtime::Event&) { Active = true; });
    onDeactivate_ = runtime::makeListener([this](runtime::Event&) { Active = false; });
    app.addEventListener(runtime::NativeApp::ACTIVATE, onActivate_);
    app.addEventListener(runtime::NativeApp::DEACTIVATE, onDeactivate_);
    onResize_ = runtime::makeListener([](runtime::Event&) { windowResized(); });
    app.addEventListener(runtime::NativeApp::RESIZE, onResize_);
    onKey_ = runtime::makeListener([this](runtime::Event& e) { onKey(e); });
    app.addEventListener(runtime::KeyboardEvent::KEY_DOWN, onKey_);

    if (debugRequested()) setupConsole();
    if (!Resources::init(*GameStage, [this] { startPlay(); })) showStartupError(*Resources::LoadError);
}

// Args may be null, which counts as no debug request.
bool GulpoGame::debugRequested() { return Args && Args->get("debug").toString() == "1"; }

void GulpoGame::setupConsole() {
    qob::Console::init();
    qob::Console::setTildeTrigger();
    qob::Console::setHotCornerTrigger();
    qob::Log::info("Gulpo Game " + AppVersion + " starting up");
    // Each command answers with a line, and an open title screen shows the
    // new statuses at once.
    const auto changeSave = [](void (*change)(), const char* done) {
        return [change, done](const std::vector<std::string>&) {
            change();
            if (TitleScreen::Singleton) TitleScreen::Singleton->rebuildButtons();
            qob::Log::info(done);
        };
    };
    qob::Console::addCommands({
        {"wipe", {"", "Wipes savegame", changeSave(&SaveData::wipe, "Savegame wiped: only the first level is open")}},
        {"unlockAll", {"", "Unlocks all levels", changeSave(&SaveData::unlockAll, "All levels unlocked")}},
    });
    consoleSetUp_ = true;
}

// Plain text on the display list, which needs no asset of the game.
void GulpoGame::showStartupError(const std::string& message) {
    auto& app = runtime::NativeApp::get();
    auto text = std::make_shared<runtime::TextField>();
    text->setDefaultTextFormat(runtime::TextFormat("sans", 20, 0xFFFFFF));
    text->setMultiline(true);
    text->setWordWrap(true);
    text->setX(20);
    text->setY(20);
    // The floor of 100 keeps the box usable in a tiny window: a stage width of 120 would otherwise
    // leave 80.
    text->setBoxWidth(std::max(100, app.stageWidth() - 40));
    text->setBoxHeight(std::max(100, app.stageHeight() - 40));
    text->setText("Gulpo cannot start.\n\n" + message);
    app.stage().addChild(text);
    // A non-null errorText_ starts the countdown in frameLoop.
    errorText_ = std::move(text);
    StartFailed = true;
}

// Pictures the game can do without are handled where they are made; what
// still fails here leaves no game to show, so it gets the error screen and
// exit code 1, never a silent dark window.
void GulpoGame::startPlay() {
    try {
        postResourceLoad();
    } catch (const std::exception& e) {
        qob::Log::error("The game could not be set up after loading its assets", e);
        const auto* error = dynamic_cast<const runtime::Error*>(&e);
        showStartupError("The game could not be set up after loading its assets: " +
                         (error ? error->message() : std::string(e.what())));
    }
}

void GulpoGame::postResourceLoad() {
    Sounds::init();
    GameStage->setBackgroundColor(SeaColor);
    connectScreens();
    CurrGame = std::make_shared<Gameplay>(GameAssets::Current, logicalScreen());
    GameStage->addChild(CurrGame);
    CurrGame->init();
    qob::EaseAny::start(CurrGame, qob::Easers::deccel, DROP_IN_TIME)->add("y", -800, 0);
    showTitleScreen();
}

// The play field opens the screens through these.
void GulpoGame::connectScreens() {
    Gameplay::Screens.showTitleScreen = [] { showTitleScreen(); };
    Gameplay::Screens.levelCompleted = [](int level, int stars) {
        if (TitleScreen::Singleton) TitleScreen::Singleton->levelCompleted(level, stars);
    };
    Gameplay::Screens.dim = [] {
        if (GameStage) Dimmer::dim(*GameStage);
    };
    Gameplay::Screens.undim = [] { Dimmer::undim(); };
    Gameplay::Screens.showPauseDialog = [] {
        if (GameStage) PauseDialog::show(*GameStage, CurrGame);
    };
}

void GulpoGame::showTitleScreen() {
    if (!GameStage) return;
    auto title = std::make_shared<TitleScreen>(LogicalScreenWidth, CurrGame);
    title->DimQuad = Dimmer::makeShade();
    GameStage->addChild(title->DimQuad);
    qob::EaseAny::start(title->DimQuad, qob::Easers::deccel, SHADE_FADE_IN)->add("alpha", 0, SHADE_ALPHA);
    GameStage->addChild(title);
    qob::EaseAny::start(title, qob::Easers::deccel, SLIDE_IN_TIME)->add("y", -800, 0);
    Sounds::play(Sounds::SoHungry);
}

// ---- frames, keys -----------------------------------------------------------------

void GulpoGame::frameLoop() {
    Retired::release();
    if (!ready_) return;
    if (CurrGame) CurrGame->frameUpdate();
    GameStage->draw();
    if (errorText_ && ++errorFrames_ >= ERROR_FRAMES) runtime::NativeApp::get().exit(1);
    if (!titleDrawn_ && TitleScreen::Singleton) {
        // The moment the game is usable; the launch benchmark waits for this line.
        titleDrawn_ = true;
        qob::Log::info("Title screen drawn after " + std::to_string(runtime::NativeApp::get().getTimer()) + " ms");
    }
}

// The fullscreen keys are tested first and work whether or not a level is running. Escape only
// pauses; it does not resume a paused level here.
void GulpoGame::onKey(runtime::Event& event) {
    auto* key = dynamic_cast<runtime::KeyboardEvent*>(&event);
    if (!key) return;
    if (key->keyCode == KeyF11 || (key->keyCode == KeyEnter && key->altKey)) {
        runtime::NativeApp::get().toggleFullscreen();
        return;
    }
    if (key->keyCode == KeyEscape && CurrGame && CurrGame->Running && !CurrGame->Paused) CurrGame->pause();
}

}  // namespace gulpo
