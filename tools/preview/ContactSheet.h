#pragma once
// The contact sheet: every picture at density 1 and 2, the game's screens
// composed from the animations, and the list of sounds. Each section is also
// written as its own PNG.

#include "SceneRenderer.h"
#include "SoundSynth.h"

#include <string>
#include <vector>

namespace assets {

class ContactSheet {
public:
    ContactSheet(const Catalog& catalog, SceneRenderer& renderer) : catalog_(catalog), r_(renderer) {}
    // Writes pictures.png, title.png, play.png, pause.png, shark.png, sounds.png
    // and contact-sheet.png (all of them stacked) into outDir.
    void write(const std::string& outDir, const std::vector<SoundResult>& sounds);

private:
    cairo_surface_t* pictures();
    cairo_surface_t* sharkSheet();
    cairo_surface_t* screen(int which);  // 0 title, 1 play, 2 pause
    cairo_surface_t* soundList(const std::vector<SoundResult>& sounds);
    void sea(cairo_t* cr, bool withScenery);
    void scenery(cairo_t* cr);
    void levelButton(cairo_t* cr, int level, int state, bool highlighted);

    const Catalog& catalog_;
    SceneRenderer& r_;
};

}  // namespace assets
