// resources-demo: content from outside the program, through the resource
// manager and the grouped loader. Two resource-library modules arrive
// ("shapes": a vector image and a displayable; "ui": an image library and a
// text table) and their pictures are placed on the vector display list as
// they come; a notify group of three files (one of them missing) reports
// each load, the failure and its end. Every notify call is logged.
//
//   resources-demo
//   resources-demo --headless --virtual-time --frames 20 --screenshot 20:shot.png
//
// The content is written next to the program at build time by
// resources-demo-content (see make_content.cpp).
#include <memory>

#include "qob/AppBase.h"
#include "qob/Console.h"
#include "qob/graphic/DisplayValue.h"
#include "qob/res/Future.h"
#include "qob/res/ResEvent.h"
#include "qob/res/ResManager.h"
#include "runtime/ProgramMain.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/display/TextFormat.h"
#include "runtime/files/Files.h"

namespace {

using qob::Console;
using qob::Log;
using qob::ResManager;
using qob::Value;

class ResourcesDemo : public qob::AppBase {
public:
    void appInitialized(const std::vector<std::string>&) override {
        runtime::Stage& stage = runtime::NativeApp::get().stage();
        auto sea = std::make_shared<runtime::Shape>();
        sea->graphics().beginFill(0xDCEFFA);
        sea->graphics().drawRect(0, 0, 1024, 768);
        sea->graphics().endFill();
        stage.addChild(sea);
        title_ = label(40, 24, 30, "...");
        filesLabel_ = label(40, 260, 20, "");

        const std::string content = runtime::Files::installDirectory() + "/content";
        ResManager::init(content);
        ResManager::addLibraryURL("shapes", "shapes.zip");
        ResManager::addLibraryURL("ui", "ui.zip");
        onLibrary_ =
            runtime::makeListener([this](runtime::Event& e) { libraryLoaded(static_cast<qob::ResEvent&>(e).ResName); });
        ResManager::addEventListener(qob::ResEvent::LIBRARY_LOADED, onLibrary_);
        // Asking for a resource of a library not yet here starts loading it.
        if (auto future = ResManager::getResource("UI.Labels.Title").as<qob::Future>()) {
            future->Callback = [this](const Value& text) {
                Log::info("resources-demo: title future gave \"" + text.toString() + "\"");
                title_->setText(text.toString());
            };
        }
        ResManager::loadLibrary("shapes");
        loadFiles(content);
    }

private:
    std::shared_ptr<runtime::TextField> label(double x, double y, double size, const std::string& text) {
        auto field = std::make_shared<runtime::TextField>();
        runtime::TextFormat format;
        format.font = "DejaVu Sans";
        format.size = size;
        format.color = 0x0D3B66;
        field->setDefaultTextFormat(format);
        field->setX(x);
        field->setY(y);
        field->setAutoSize(runtime::TextFieldAutoSize::LEFT);
        field->setText(text);
        runtime::NativeApp::get().stage().addChild(field);
        return field;
    }

    void place(const runtime::DisplayObjectPtr& display, double x, double y) {
        if (!display) return;
        display->setX(x);
        display->setY(y);
        runtime::NativeApp::get().stage().addChild(display);
    }

    void libraryLoaded(const std::string& name) {
        Log::info("resources-demo: library " + name + " filed");
        if (name == "shapes") {
            place(ResManager::getDisplayObject("shapes.star"), 60, 110);
            place(ResManager::getDisplayObject("shapes.badge"), 220, 130);
            place(ResManager::getDisplayObject("shapes", "Badge"), 320, 130);  // a second instance
        } else if (name == "ui") {
            const char* icons[] = {"ui.icons.play", "ui.icons.pause", "ui.icons.stop"};
            for (int i = 0; i < 3; ++i) place(ResManager::getDisplayObject(icons[i]), 480 + i * 80, 140);
            filesLabel_->setText(ResManager::getResource("ui.labels.files").toString());
        }
    }

    // Three files in one notify group; the third is missing.
    void loadFiles(const std::string& content) {
        files_ = std::make_unique<qob::ResLoader>(content + "/files");
        files_->loadText("note.txt");
        files_->loadBitmap("tile.png", "tile");
        files_->loadData("missing.dat");
        files_->setNotifyGroup(
            "files",
            [](const Value& group, bool hadErrors) {
                Log::info("resources-demo: group " + group.toString() + " done" + (hadErrors ? " with errors" : ""));
            },
            [this](const Value& group, const std::string& id, uint32_t type, const Value& resource) {
                Log::info("resources-demo: " + group.toString() + " loaded " + id + " (type " + std::to_string(type) +
                          ")");
                if (auto picture = resource.as<qob::DisplayValue>(); picture && picture->Bitmap) {
                    place(std::make_shared<runtime::Bitmap>(picture->Bitmap), 40, 300);
                } else if (resource.isText()) {
                    label(130, 320, 18, resource.toString());
                }
            },
            [this](const Value& group, const std::string& id, const std::string& reason) {
                Log::info("resources-demo: " + group.toString() + " failed " + id + ": " + reason);
                label(40, 380, 16, "Failed: " + id)->setTextColor(0xC62828);
            });
    }

    std::shared_ptr<runtime::TextField> title_, filesLabel_;
    runtime::EventListenerPtr onLibrary_;
    std::unique_ptr<qob::ResLoader> files_;
};

}  // namespace

int main(int argc, char** argv) { return runtime::runProgram<ResourcesDemo>(argc, argv, "resources demo"); }
