#include "gulpo/GulpoGame.h"

#include <algorithm>

#include "gulpo/Levels.h"
#include "gulpo/Resources.h"
#include "gulpo/SaveData.h"
#include "kivo/KivoUtils.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoStage.h"
#include "qob/Console.h"
#include "qob/Localize.h"
#include "qob/NumberConvert.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"

namespace gulpo {

GulpoGame* GulpoGame::Singleton = nullptr;
std::shared_ptr<kivo::KivoStage> GulpoGame::GameStage;
int32_t GulpoGame::LogicalScreenHeight = 768;
int32_t GulpoGame::LogicalScreenWidth = 1024;
double GulpoGame::AspectRatio = 0.75;
std::shared_ptr<kivo::KivoObjectContainer> GulpoGame::CenterStage;
double GulpoGame::CenterScreenOffset = 0;
double GulpoGame::ScreenDPI = 132;
double GulpoGame::ScreenSizeFactor = 1;
double GulpoGame::BackgroundDensityAdjust = 1;
double GulpoGame::DebugScale = 1;

namespace {
constexpr uint32_t SEA_COLOUR = 0x3752FE;
}

GulpoGame::GulpoGame() { Singleton = this; }

GulpoGame::~GulpoGame() {
    auto& app = runtime::NativeApp::get();
    if (onActivate_) app.removeEventListener(runtime::NativeApp::ACTIVATE, onActivate_);
    if (onDeactivate_) app.removeEventListener(runtime::NativeApp::DEACTIVATE, onDeactivate_);
    if (consoleSetUp_) qob::Console::dispose();
    CenterStage.reset();
    GameStage.reset();
    if (Singleton == this) Singleton = nullptr;
}

double GulpoGame::substituteDPI(int stageHeight) {
    switch (stageHeight) {
        case 1536: return 264;
        case 768: return 132;
        case 640: return 326;
        case 320: return 163;
        default: return 72;
    }
}

void GulpoGame::appInitialized(const std::vector<std::string>&) {
    qob::Console::info("Gulpo " + AppVersion);
    GameStage = std::make_shared<kivo::KivoStage>(runtime::NativeApp::get(), [this](const auto& context) {
        if (!context) {
            qob::Console::error("No GPU context: the game cannot draw");
            return;
        }
        stageReady();
    });
}

void GulpoGame::stageReady() {
    auto& app = runtime::NativeApp::get();
    finishStartup(app.stageWidth(), app.stageHeight());
    ready_ = true;
}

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

void GulpoGame::finishStartup(int w, int h) {
    const std::string size = "Stage: " + std::to_string(w) + "x" + std::to_string(h);
    qob::Console::info(size);
    const double d = applyScreenMetrics(w, h, runtime::NativeApp::get().screenDPI());
    qob::Console::info(size);
    const double scale = kivo::KivoUtils::ScreenPixelDensity * DebugScale;
    GameStage->setScaleX(scale);
    GameStage->setScaleY(scale);
    qob::Console::info("ReportedDPI: " + qob::numberToString(d) + " EffectiveDPI: " +
                       qob::numberToString(ScreenDPI) + " ScreenSizeFactor: " +
                       qob::numberToString(ScreenSizeFactor));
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

    if (debugRequested()) setupConsole();
    if (!Resources::init([this] { postResourceLoad(); })) showStartupError(*Resources::LoadError);
}

void GulpoGame::postResourceLoad() { GameStage->setBackgroundColor(SEA_COLOUR); }

// Plain text on the display list, which needs no asset of the game.
void GulpoGame::showStartupError(const std::string& message) {
    auto& app = runtime::NativeApp::get();
    auto text = std::make_shared<runtime::TextField>();
    text->setDefaultTextFormat(runtime::TextFormat("sans", 20, 0xFFFFFF));
    text->setMultiline(true);
    text->setWordWrap(true);
    text->setX(20);
    text->setY(20);
    text->setBoxWidth(std::max(100, app.stageWidth() - 40));
    text->setBoxHeight(std::max(100, app.stageHeight() - 40));
    text->setText("Gulpo cannot start.\n\n" + message);
    app.stage().addChild(text);
    errorText_ = std::move(text);
}

bool GulpoGame::debugRequested() { return Args && Args->get("debug").toString() == "1"; }

void GulpoGame::setupConsole() {
    qob::Console::init();
    qob::Console::setTildeTrigger();
    qob::Console::setHotCornerTrigger();
    qob::Console::info("Gulpo Game " + AppVersion + " starting up");
    qob::Console::addCommands({
        {"wipe", {"", "Wipes savegame", [](const std::vector<std::string>&) { SaveData::wipe(); }}},
        {"unlockAll", {"", "Unlocks all levels", [](const std::vector<std::string>&) { SaveData::unlockAll(); }}},
    });
    consoleSetUp_ = true;
}

void GulpoGame::frameLoop() {
    if (!ready_) return;
    GameStage->draw();
    if (errorText_ && ++errorFrames_ >= ERROR_FRAMES) runtime::NativeApp::get().exit(1);
}

}  // namespace gulpo
