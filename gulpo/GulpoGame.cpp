#include "gulpo/GulpoGame.h"

#include "gulpo/Levels.h"
#include "gulpo/SaveData.h"
#include "kivo/KivoUtils.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "qob/Console.h"
#include "qob/Localize.h"
#include "qob/NumberConvert.h"
#include "runtime/NativeApp.h"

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

std::shared_ptr<kivo::KivoQuad> GulpoGame::makeScreenShade() {
    auto shade = std::make_shared<kivo::KivoQuad>(LogicalScreenWidth, LogicalScreenHeight, 0x000000);
    shade->stopClicks = true;
    return shade;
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

    // The sea shows at once; the asset library, when it is read, sets the same colour.
    GameStage->setBackgroundColor(SEA_COLOUR);
}

void GulpoGame::frameLoop() {
    if (!ready_) return;
    GameStage->draw();
}

}  // namespace gulpo
