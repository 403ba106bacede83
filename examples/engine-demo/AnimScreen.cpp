// AnimScreen: the library's animations and effects on the demo stage.
#include "AnimScreen.h"

#include <cmath>
#include <exception>

#include "kivo/KivoLibrary.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoNativeText.h"
#include "kivo/events/TouchEvent.h"
#include "qob/Log.h"
#include "qob/easing/Easers.h"
#include "runtime/Error.h"

using namespace kivo;

namespace {

// Key the library is loaded under. play() and effect() spell it in lower case in their look-ups,
// so a rename has to be made there as well.
constexpr const char* LIBRARY = "GulpoAssets";
// The patrol limits are x positions of the Shark container, which starts at the left one; the 380
// units between them are its whole path.
constexpr double PATROL_LEFT = 180;
constexpr double PATROL_RIGHT = 560;

// Throws instead of returning null, so callers can use the result unchecked; the catch in load()
// turns the exception into a message on the screen. Each call makes a new KivoAnim, which lets the
// five level buttons take different looks.
std::shared_ptr<KivoAnim> play(const std::string& name) {
    std::shared_ptr<KivoAnimData> data = KivoLibrary::getAnimData(ResourceCouplet{"gulpoassets", name});
    if (!data) throw runtime::Error("The library has no animation " + name);
    return std::make_shared<KivoAnim>(data);
}

KivoParticlesPtr effect(const std::string& name) {
    KivoParticlesPtr particles = KivoLibrary::getParticles(ResourceCouplet{"gulpoassets", name});
    if (!particles) throw runtime::Error("The library has no particle effect " + name);
    return particles;
}

// A part the animation does not have is skipped silently.
void show(const KivoAnim& anim, const std::string& name, bool visible) {
    if (KivoObjectPtr inst = anim.inst(name)) inst->visible = visible;
}

}  // namespace

// The burst callbacks hold a bare pointer to this screen and repeat on the clock, so they must be
// cancelled before the screen goes. The clock itself may already be gone by then, hence the test.
AnimScreen::~AnimScreen() {
    if (qob::Time::Singleton)
        for (const qob::Callback& burst : Bursts) qob::Time::Singleton->cancelCall(burst);
}

// Reads the file first, then binds it to the stage and builds the screen from the bind callback.
// Failures at each of the three stages end in showError(). The callback captures this, so the
// screen has to be alive when it runs.
void AnimScreen::load(KivoStage& stage, const std::string& libraryFile) {
    std::shared_ptr<KivoLibrary> library;
    try {
        library = KivoLibrary::loadSWGFile(LIBRARY, libraryFile);
    } catch (const std::exception& e) {
        showError("Cannot read the asset library " + libraryFile + ": " + e.what());
        return;
    }
    library->bind(stage, [this, libraryFile](bool complete) {
        if (!complete) {
            showError("The asset library " + libraryFile + " did not bind completely");
            return;
        }
        // If a later part of build() throws, what was added before it stays on display, but Ready
        // remains false and frame() leaves the shark standing.
        try {
            build();
        } catch (const std::exception& e) {
            showError(std::string("Cannot build the animation screen: ") + e.what());
        }
    });
}

void AnimScreen::showError(const std::string& message) {
    qob::Log::error("engine-demo: " + message);
    auto text = std::make_shared<KivoNativeText>("DejaVu Sans", 20, message);
    text->setColor(0xFFFFFF);
    text->setMaxWidth(900);
    text->setX(60);
    text->setY(300);
    addChild(text);
}

void AnimScreen::label(const std::string& text, double x, double y, int size) {
    auto t = std::make_shared<KivoNativeText>("DejaVu Sans", size, text);
    t->setColor(0xFFFFFF);
    t->setX(x);
    t->setY(y);
    addChild(t);
}

void AnimScreen::build() {
    label("Animations and effects of GulpoAssets.swg", 40, 730, 22);
    buildShark();
    buildButtons();
    buildEffects();
    Ready = true;
    qob::Log::info("engine-demo: animations ready");
}

// The shark as the game shows it: the picture turns at the ends of its
// patrol, the bubble rides along without turning, fin and tail pulse on
// endless tweens, and the nested blink animation plays on its own.
void AnimScreen::buildShark() {
    // Two nested containers split the motion: frame() moves Shark and mirrors only Picture. The
    // bubble is a child of Shark, so its letter never appears reversed.
    Shark = std::make_shared<KivoObjectContainer>();
    Shark->setX(PATROL_LEFT);
    Shark->setY(350);
    addChild(Shark);
    Picture = std::make_shared<KivoObjectContainer>();
    Shark->addChild(Picture);
    auto shark = play("Shark");
    Picture->addChild(shark);
    show(*shark, "head_open", false);
    // The clock must exist before the library is bound, as it is dereferenced here without a test.
    qob::Time& clock = *qob::Time::Singleton;
    if (KivoObjectPtr fin = shark->inst("fin"))
        clock.ease(fin, qob::Easers::sine, 1.6)->add("scaleY", 1, 0.8)->setLoops(0);
    if (KivoObjectPtr tail = shark->inst("tail"))
        clock.ease(tail, qob::Easers::sine, 1.2)->add("scaleX", 1, 0.8)->setLoops(0);

    auto bubble = play("ThoughtBubble");
    bubble->setX(100);
    bubble->setY(-60);
    if (auto letter = std::dynamic_pointer_cast<KivoBaseText>(bubble->inst("ThoughtLetter"))) letter->setText("B");
    Shark->addChild(bubble);
    label("Shark (fin and tail tweens, nested blink) and ThoughtBubble with its letter set to B", 40, 450);
}

// Each look of a level button, as the title screen shows them; the second
// is highlighted. A click shows the next look.
void AnimScreen::buildButtons() {
    const char* names[] = {"locked", "unlocked", "one star", "two stars", "three stars"};
    for (int look = 0; look < 5; ++look) {
        auto button = play("LevelButton");
        button->setX(100 + look * 150);
        button->setY(560);
        if (auto name = std::dynamic_pointer_cast<KivoBaseText>(button->inst("LevelName")))
            name->setText(std::to_string(look + 1));
        if (look == 1) {
            button->setScaleX(1.1);
            button->setScaleY(1.1);
        }
        setButtonLook(*button, look);
        addChild(button);
        label(names[look], 100 + look * 150, 692, 16);
        // Taken before the push, so it is this button's position in both Buttons and Looks, which
        // must grow in step. The listener captures the index by value because the loop's variables
        // are gone when a click arrives.
        const size_t index = Buttons.size();
        Buttons.push_back(button);
        Looks.push_back(look);
        Listeners.push_back(runtime::makeListener([this, index](runtime::Event&) {
            // Wraps from look 4 (three stars) to look 0 (locked).
            Looks[index] = (Looks[index] + 1) % 5;
            setButtonLook(*Buttons[index], Looks[index]);
        }));
        button->addEventListener(TouchEvent::CLICK, Listeners.back());
    }
    label("LevelButton in each look (click one for the next)", 40, 480);
}

// Sets every part that differs between looks, shown or hidden, so any look can follow any other.
void AnimScreen::setButtonLook(KivoAnim& button, int look) {
    const bool locked = look == 0;
    show(button, "LevelName", !locked);
    show(button, "chains", locked);
    for (int i = 1; i <= 3; ++i) {
        const std::string slot = "star" + std::to_string(i);
        show(button, slot, !locked);
        // Look 1 has no stars, so look - 1 is the number earned: look 3 fills slots 1 and 2 and
        // leaves 3 empty.
        if (auto frame = std::dynamic_pointer_cast<KivoAnim>(button.inst(slot))) show(*frame, "star", look - 1 >= i);
    }
    button.setTint(locked ? 0xAA99AA : 0xFFFFFF);
}

// Bubbles stream without end; crumbs and chain pieces come in the short
// bursts the game fires, one every one and a half seconds.
void AnimScreen::buildEffects() {
    auto bubbles = std::make_shared<KivoEmitter>(effect("Bubbles"));
    bubbles->setX(900);
    bubbles->setY(430);
    addChild(bubbles);
    label("Bubbles", 870, 450, 16);
    const struct {
        const char* name;
        double x, y, lifetime;
    } bursts[] = {{"LetterChunks", 900, 150, 0.5}, {"ChainPieces", 920, 610, 0.01}};
    for (const auto& b : bursts) {
        KivoParticlesPtr particles = effect(b.name);
        // Copies the burst's numbers, because the array is local and the clock calls this long
        // after buildEffects() has returned.
        auto fire = [this, particles, x = b.x, y = b.y, lifetime = b.lifetime] {
            auto emitter = std::make_shared<KivoEmitter>(particles, lifetime);
            emitter->setX(x);
            emitter->setY(y);
            addChild(emitter);
        };
        // The first burst comes at once; the clock's first call is only due after 1.5 seconds.
        fire();
        // Kept so that the destructor can cancel this same callback.
        Bursts.push_back(qob::makeCallback(fire));
        qob::Time::Singleton->callAfter(Bursts.back(), 1.5, 0);
        label(b.name, b.x - 50, b.y + 60, 16);
    }
}

void AnimScreen::frame(double dt) {
    // Shark and Picture are null until build() has made them.
    if (!Ready || !visible) return;
    Shark->setX(Shark->x() + Speed * dt);
    // The direction is tested with the limit because the shark overshoots: turned at 563, it may
    // still be past 560 a frame later, and the limit alone would turn it back again.
    if ((Speed > 0 && Shark->x() >= PATROL_RIGHT) || (Speed < 0 && Shark->x() <= PATROL_LEFT)) {
        Speed = -Speed;
        // Mirrors the picture by easing scaleX through zero, from 1 to -1 and at the other end
        // back to 1. A flip has to finish before the next begins, or a half-way value such as 0.4
        // would become the new full width; at 380 units per crossing that holds for speeds below
        // about 1260.
        qob::Time::Singleton->ease(Picture, qob::Easers::accelDeccel, 0.3)
            ->add("scaleX", Picture->scaleX(), -Picture->scaleX());
    }
}
