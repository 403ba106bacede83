// What the browser tests read of the running game, as the in-process play
// harness reads it from the display tree: where the level buttons, the
// munchies, the shark and the dialog buttons show in the canvas, what the
// shark wishes for and the stars on the title screen. Linked only into the
// test site's program; the tests press and drag with real touch events.
#include <emscripten.h>

#include <functional>
#include <string>

#include "gulpo/play/Gameplay.h"
#include "gulpo/GulpoGame.h"
#include "gulpo/screens/LevelButton.h"
#include "gulpo/play/Munchie.h"
#include "gulpo/play/Shark.h"
#include "gulpo/screens/TitleScreen.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoStage.h"
#include "runtime/NativeApp.h"

namespace {

using Visit = std::function<bool(kivo::KivoObject&, const std::string&)>;

// Every object below `object`, animation instances by their names; stops when `visit` says so.
bool walk(kivo::KivoObject& object, const std::string& name, const Visit& visit) {
    // The object itself is visited before what lies below it, so an outer match wins over an inner
    // one. A false result is passed up through all levels and ends the whole walk.
    if (!visit(object, name)) return false;
    // An animation's children go by their key in Insts, and empty entries are skipped; those of
    // other containers go by their ID.
    if (auto* anim = dynamic_cast<kivo::KivoAnim*>(&object)) {
        for (const auto& [instName, inst] : anim->Insts)
            if (inst && !walk(*inst, instName, visit)) return false;
    } else if (auto* container = dynamic_cast<kivo::KivoObjectContainer*>(&object)) {
        for (int i = 0; i < container->numChildren(); ++i) {
            auto child = container->getChildAt(i);
            if (!walk(*child, child->ID, visit)) return false;
        }
    }
    return true;
}

// Returns the first match in the order of walk(), the root included, or null if there is none.
kivo::KivoObject* named(kivo::KivoObject& root, const std::string& name) {
    kivo::KivoObject* found = nullptr;
    walk(root, root.ID, [&](kivo::KivoObject& o, const std::string& n) {
        if (n == name) found = &o;
        return found == nullptr;
    });
    return found;
}

// An object counts as shown only if it is attached to a stage and neither it nor any ancestor is
// invisible or fully transparent. Its position plays no part, so it may lie outside the canvas.
bool showing(const kivo::KivoObject& object) {
    if (!object.stage()) return false;
    for (const kivo::KivoObject* o = &object; o; o = o->parent())
        if (!o->visible || o->alpha <= 0) return false;
    return true;
}

template <class T>
T* childOfType(kivo::KivoObjectContainer* parent) {
    // Looks at direct children only, unlike named(), which descends.
    if (!parent) return nullptr;
    for (int i = 0; i < parent->numChildren(); ++i)
        if (auto* found = dynamic_cast<T*>(parent->getChildAt(i).get())) return found;
    return nullptr;
}

std::string point(kivo::Point p) { return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]"; }

// Gives the JSON word null, without quotes, for a missing object or one without bounds. Bounds
// with x 10 and width 40 give 30.
std::string centre(kivo::KivoObject* object) {
    auto bounds = object ? object->getBounds(nullptr) : std::nullopt;
    if (!bounds) return "null";
    return point({bounds->x + bounds->width / 2, bounds->y + bounds->height / 2});
}

// Escaping byte by byte leaves UTF-8 intact, since neither a quote nor a backslash occurs inside a
// multibyte character.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string textOf(kivo::KivoObject& object) {
    std::string text;
    walk(object, object.ID, [&](kivo::KivoObject& o, const std::string&) {
        if (auto* t = dynamic_cast<kivo::KivoBaseText*>(&o)) text = t->getText();
        // Goes on while the text is empty, so an empty text field does not hide a filled one after
        // it.
        return text.empty();
    });
    return text;
}

std::string describe() {
    kivo::KivoStage* stage = gulpo::GulpoGame::GameStage.get();
    std::string out = "{\"frame\":" + std::to_string(runtime::NativeApp::get().frameNumber());
    // What does not apply is left out of the JSON, so before the stage exists the frame number is
    // the only key.
    if (!stage) return out + "}";
    // localToGlobal() yields stage coordinates; the stage's own transform takes them on to the
    // window.
    const auto toWindow = [stage](kivo::Point p) { return stage->getLocalTransform().transformPoint(p.x, p.y); };
    if (auto* title = childOfType<gulpo::TitleScreen>(stage)) {
        out += ",\"levels\":[";
        bool first = true;
        for (int i = 0; i < title->numChildren(); ++i) {
            auto* button = dynamic_cast<gulpo::LevelButton*>(title->getChildAt(i).get());
            if (!button) continue;
            int stars = 0;
            for (const char* frameName : {"star1", "star2", "star3"}) {
                // Two steps, because the star sits inside the slot: first star1, then the child
                // "star" within it. A missing slot or a hidden star adds nothing to the count.
                auto* frame = named(*button, frameName);
                auto* star = frame ? named(*frame, "star") : nullptr;
                stars += star && showing(*star);
            }
            out += std::string(first ? "" : ",") + "{\"level\":" + std::to_string(button->Level) +
                   ",\"at\":" + centre(button) + ",\"stars\":" + std::to_string(stars) + "}";
            first = false;
        }
        out += "]";
    }
    if (auto* field = childOfType<gulpo::Gameplay>(stage)) {
        auto* pause = named(*field, "PauseButton");
        // The key is present only while the button shows, so its absence tells a test that the
        // game cannot be paused by touch just then.
        if (pause && showing(*pause)) out += ",\"pause\":" + centre(pause);
        gulpo::Shark* shark = nullptr;
        // The shark is searched for at any depth, the munchies below only among the field's direct
        // children.
        walk(*field, field->ID, [&](kivo::KivoObject& o, const std::string&) {
            shark = dynamic_cast<gulpo::Shark*>(&o);
            return shark == nullptr;
        });
        if (shark) {
            out += ",\"shark\":" + point(toWindow(shark->localToGlobal()));
            // The cast passes null through, so a missing ThoughtLetter and one that is no text are
            // handled alike: "wish" is left out.
            auto* letter = dynamic_cast<kivo::KivoBaseText*>(named(*shark, "ThoughtLetter"));
            if (letter && showing(*letter) && !letter->getText().empty())
                out += ",\"wish\":" + quoted(letter->getText());
        }
        out += ",\"munchies\":[";
        bool first = true;
        for (int i = 0; i < field->numChildren(); ++i) {
            auto* m = dynamic_cast<gulpo::Munchie*>(field->getChildAt(i).get());
            if (!m || !showing(*m)) continue;
            // The id is the object's address. It stays the same while the munchie lives, so a test
            // can follow one from probe to probe, but a later munchie may get the same address.
            // "at" is the position in the window, "stage" the same point before the stage's
            // transform.
            out += std::string(first ? "" : ",") + "{\"id\":" + std::to_string(reinterpret_cast<uintptr_t>(m)) +
                   ",\"text\":" + quoted(textOf(*m)) + ",\"at\":" + point(toWindow(m->localToGlobal())) +
                   ",\"stage\":" + point(m->localToGlobal()) + "}";
            first = false;
        }
        out += "]";
    }
    for (int i = 0; i < stage->numChildren(); ++i) {
        auto* dialog = dynamic_cast<kivo::KivoAnim*>(stage->getChildAt(i).get());
        // The dialog is recognised by having both buttons, not by its class or name.
        if (!dialog || !dialog->Insts.count("ResumeButton") || !dialog->Insts.count("MenuButton")) continue;
        out += ",\"resume\":" + centre(dialog->inst("ResumeButton").get()) +
               ",\"menu\":" + centre(dialog->inst("MenuButton").get());
    }
    out += ",\"logicalWidth\":" + std::to_string(gulpo::GulpoGame::LogicalScreenWidth) +
           ",\"logicalHeight\":" + std::to_string(gulpo::GulpoGame::LogicalScreenHeight);
    return out + "}";
}

}  // namespace

// The game as JSON, for the page's tests (Module._gulpoProbe, read with UTF8ToString).
extern "C" EMSCRIPTEN_KEEPALIVE const char* gulpoProbe() {
    // Static, so that the pointer stays valid after the return. The next call overwrites the text,
    // so the page has to copy it first, as UTF8ToString does.
    static std::string text;
    text = describe();
    return text.c_str();
}
