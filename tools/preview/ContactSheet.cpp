// Map: helpers, pictures section, shark section, screens (sea, scenery,
// level buttons, title / play / pause), sound list, write().
#include "ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace assets {

namespace {

// Sea colour, which fills the screens, the shark sheet and each tile behind a picture.
constexpr unsigned kSea = 0x3752FE;
// Size of a screen. The positions further down, such as the surface at y 60 or the shark at y 680,
// are written for these numbers and do not follow a change here, apart from those computed from
// kW.
constexpr double kW = 1024, kH = 768;

// Sets the current source colour and draws nothing by itself, so a caller still has to paint or
// fill a path. For 0x3752FE the shifts give 55, 82 and 254, that is about 0.22, 0.32 and 1.0 for
// red, green and blue.
void fill(cairo_t* cr, unsigned c, double a = 1) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, a);
}

// A small fixed generator so that every preview shows the same sea.
struct Lcg {
    // The whole state of the generator. Each draw changes it, so adding, dropping or reordering
    // one call to next() or range() shifts all values drawn after it and changes the preview.
    unsigned s;
    double next() {
        // Unsigned arithmetic wraps around, which serves as the modulus. Dropping the low 8 bits
        // leaves 24, and dividing those by 2^24 gives a value from 0 up to but never reaching 1;
        // scenery() relies on that limit when it picks a slot.
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1 << 24);
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

// Leaves ownership of the surface with the caller. A failed write throws, so the run does not go
// on without one of its pictures.
void writePng(cairo_surface_t* s, const std::string& path) {
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

// ---- pictures ----------------------------------------------------------

cairo_surface_t* ContactSheet::pictures() {
    const double width = 2400, pad = 16, labelH = 22;
    // Lay the tiles out in rows: each picture at density 1, then density 2.
    struct Tile {
        std::string id;
        double x, y, w, h;
    };
    std::vector<Tile> tiles;
    double x = pad, y = 60, rowH = 0;
    for (const auto& [pname, page] : catalog_.pages) {
        for (const std::string& id : page.pictures) {
            const Picture& p = catalog_.picture(id);
            // Three paddings frame the two copies, and the width of 3 is one copy at density 1
            // plus one at density 2. A 100x50 picture gets a tile 348 wide and 154 high, where the
            // copies start 16 and 132 from the left and the second ends 16 before the edge. The
            // minimum of 200 leaves tiny pictures room for their label.
            double w = std::max(p.width * 3 + pad * 3, 200.0), h = std::max(p.height * 2, 40.0) + labelH + pad * 2;
            // Starts a new row when the tile would cross the right edge. Tiles 348 wide start at
            // 16, 380 and so on up to 1836; the seventh would start at 2200 and end at 2548, so it
            // wraps. The row below begins under the tallest tile of the row just finished, which
            // is why rowH goes back to 0 here.
            if (x + w > width) {
                x = pad;
                y += rowH + pad;
                rowH = 0;
            }
            tiles.push_back({id, x, y, w, h});
            x += w + pad;
            rowH = std::max(rowH, h);
        }
    }
    double height = y + rowH + pad;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    cairo_t* cr = cairo_create(s);
    fill(cr, 0x202850);
    cairo_paint(cr);
    TextPainter::label(cr, "Pictures at density 1 and 2 (texture ID, size, registration point marked)", pad, 16, 22,
                       0xFFFFFF);
    for (const Tile& t : tiles) {
        const Picture& p = catalog_.picture(t.id);
        fill(cr, kSea);
        cairo_rectangle(cr, t.x, t.y, t.w, t.h);
        cairo_fill(cr);
        char info[200];
        std::snprintf(info, sizeof info, "%s  %gx%g  @(%g,%g)%s", t.id.c_str(), p.width, p.height, p.originX, p.originY,
                      p.slice ? "  9-slice" : "");
        TextPainter::label(cr, info, t.x + 6, t.y + 4, 13, 0xFFFFFF);
        for (int d = 1; d <= 2; ++d) {
            // The second copy stands to the right of the first, one padding after its undoubled
            // width.
            double ox = t.x + pad + (d == 1 ? 0 : p.width + pad), oy = t.y + labelH + pad;
            // Rasterise at the density, then show the pixels one to one.
            int pw = int(std::ceil(p.width * d)), ph = int(std::ceil(p.height * d));
            // At least one pixel each way, so that a picture with no extent still gets a usable
            // surface.
            cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(pw, 1), std::max(ph, 1));
            cairo_t* ic = cairo_create(img);
            cairo_scale(ic, d, d);
            // SceneRenderer::picture shifts by minus the registration point. This shift cancels
            // that, so the picture's top left corner lands on pixel 0,0 and nothing is cut off at
            // the left or top.
            cairo_translate(ic, p.originX, p.originY);
            r_.picture(ic, t.id);
            cairo_destroy(ic);
            cairo_set_source_surface(cr, img, ox, oy);
            cairo_paint(cr);
            // Drops only this function's reference; cr keeps its own until the next source is set.
            cairo_surface_destroy(img);
            fill(cr, 0xFF3366);
            // The registration point is given in picture units, so it is multiplied by the density
            // to mark the same spot on both copies.
            cairo_arc(cr, ox + p.originX * d, oy + p.originY * d, 3, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    return s;
}

// ---- the shark ---------------------------------------------------------

cairo_surface_t* ContactSheet::sharkSheet() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1400, 420);
    cairo_t* cr = cairo_create(s);
    fill(cr, kSea);
    cairo_paint(cr);
    TextPainter::label(cr, "Shark: closed mouth, open mouth, facing left, with thought bubble (x1.2)", 16, 10, 20,
                       0xFFFFFF);
    // Draws one shark at x, y. The inner save and restore confine the mirroring by sx to the shark
    // itself, so the letter in the thought bubble would stay readable beside a shark facing left.
    // The two heads are separate named objects of one animation, and hiding one of them chooses
    // the mouth.
    auto shark = [&](double x, double y, double sx, bool open, bool bubble) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, 1.2, 1.2);
        cairo_save(cr);
        cairo_scale(cr, sx, 1);
        InstanceState st;
        st.hidden.insert(open ? "head_closed" : "head_open");
        r_.anim(cr, "Shark", 0, st);
        cairo_restore(cr);
        if (bubble) {
            InstanceState b;
            b.texts["ThoughtLetter"] = "G";
            r_.anim(cr, "ThoughtBubble", 0, b);
        }
        cairo_restore(cr);
    };
    shark(230, 320, 1, false, false);
    shark(580, 320, 1, true, false);
    shark(920, 320, -1, false, false);
    shark(1230, 320, 1, false, true);
    cairo_destroy(cr);
    return s;
}

// ---- screens -----------------------------------------------------------

void ContactSheet::scenery(cairo_t* cr) {
    Lcg rng{12345};
    std::vector<std::string> containers;
    struct Thing {
        std::string kind;
        double x, y;
        bool back;
    };
    std::vector<Thing> things;
    // One draw decides the kind: half are rocks, and the three others get a sixth each. A draw of
    // 0.6, for example, gives a piling.
    auto choose = [&]() {
        double r = rng.next();
        return r < 0.5       ? std::string("rock")
               : r < 2.0 / 3 ? "scenery.Piling"
               : r < 5.0 / 6 ? "scenery.Coral1"
                             : "scenery.Coral2";
    };
    for (double pos = 0; pos < kW; pos += 70) {
        std::string k = choose();
        // The members in braces are evaluated from left to right, so the x offset is always drawn
        // before y. As separate function arguments their order would be open and the picture could
        // differ between compilers.
        things.push_back({k, pos + rng.range(-10, 10), rng.range(770, 920), true});
    }
    // The front row starts half a step to the left, so its things stand near the gaps of the back
    // row.
    for (double pos = -35; pos < kW; pos += 70) {
        std::string k = choose();
        things.push_back({k, pos + rng.range(-10, 10), rng.range(850, 950), false});
    }
    int count = 0;
    for (const Thing& t : things) count += t.kind != "rock";
    // With 12 holders each gets 30 / 12 = 2 coins and 6 remain, which the first one drawn takes on
    // top, so 8 + 11 * 2 = 30. The inner max avoids a division by zero when everything is a rock.
    int per = std::max(1, 30 / std::max(count, 1));
    int left = 30, remainder = 30 - per * count, handled = 0;
    for (const Thing& t : things) {
        // Changes rng, left and handled as it draws, so it has to run exactly once for each thing
        // and in list order. Both branches below call it once, directly or through tinted().
        auto draw = [&](cairo_t* c) {
            cairo_save(c);
            cairo_translate(c, t.x, t.y);
            if (t.kind == "rock") {
                r_.picture(c, "base.rock");
            } else {
                int coins = std::min(left, per + (handled++ == 0 ? remainder : 0));
                left -= coins;
                // Coins are dealt round the three slots from a random start. Five coins from slot
                // 2 go to 2, 3, 1, 2, 3 and leave 1, 2 and 2 in slots 1 to 3. Index 0 of inSlot
                // stays unused so that the indices match the socket names.
                int slot = 1 + int(rng.next() * 3);
                int inSlot[4] = {0, 0, 0, 0};
                for (int k = 0; k < coins; ++k) {
                    ++inSlot[slot];
                    slot = slot % 3 + 1;
                }
                InstanceState st;
                for (int sl = 1; sl <= 3; ++sl) {
                    int n = inSlot[sl];
                    // The callback runs later, inside r_.anim(), when the loop variable is gone; n
                    // is therefore captured by value.
                    st.sockets["coin" + std::to_string(sl)] = [this, n](cairo_t* sc) {
                        for (int k = 0; k < n; ++k) {
                            cairo_save(sc);
                            cairo_translate(sc, 0, k == 0 ? 0 : k - 1);
                            r_.picture(sc, "base.coin");
                            cairo_restore(sc);
                        }
                    };
                }
                // Everything but a piling stands on a rock: the rock is drawn first, then the
                // origin moves up 154 for the animation above it.
                if (t.kind != "scenery.Piling") {
                    r_.picture(c, "base.rock");
                    cairo_translate(c, 0, -154);
                }
                r_.anim(c, t.kind, 0, st);
            }
            cairo_restore(c);
        };
        // Multiplying by 0xCC, or 0.8, darkens the back row and sets it off from the front one.
        if (t.back) SceneRenderer::tinted(cr, 0xCCCCCC, 1, draw);
        else draw(cr);
    }
}

// Paints from back to front: water, scenery, shark, sunbeams, the band above the surface, its
// gradient and the waves. Moving a step changes what covers what.
void ContactSheet::sea(cairo_t* cr, bool withScenery) {
    fill(cr, kSea);
    cairo_paint(cr);
    if (withScenery) scenery(cr);
    // The shark patrols at y 680.
    cairo_save(cr);
    cairo_translate(cr, 400, 680);
    InstanceState st;
    st.hidden.insert("head_open");
    r_.anim(cr, "Shark", 0, st);
    cairo_restore(cr);
    Lcg rng{99};
    for (int i = 0; i < int(kW * 0.02); ++i) {
        double phase = rng.next(), x = rng.range(-10, kW + 10);
        // Opacity rises and falls in a triangle over the phase: 0.25 gives 0.3, 0.5 the peak of
        // 0.6, and 0.75 again 0.3. The same phase sets the tilt, up to 10 degrees.
        double a = 0.6 * (phase < 0.5 ? 2 * phase : 1 - (phase - 0.5) * 2);
        cairo_save(cr);
        cairo_translate(cr, x, 58);
        cairo_rotate(cr, phase * 10 * M_PI / 180);
        cairo_scale(cr, 1, 1.5);
        SceneRenderer::tinted(cr, 0xFFFFFF, a, [&](cairo_t* c) { r_.picture(c, "base.sunbeam"); });
        cairo_restore(cr);
    }
    fill(cr, 0x33CCFF);
    // Drawn after the sunbeams, so it hides whatever they show above y 60.
    cairo_rectangle(cr, 0, 0, kW, 60);
    cairo_fill(cr);
    const Picture& g = catalog_.picture("base.surface_gradient");
    cairo_save(cr);
    cairo_translate(cr, 0, 60);
    // Stretches the gradient sideways only, whatever its own width, to span the screen.
    cairo_scale(cr, kW / g.width, 1);
    r_.picture(cr, "base.surface_gradient");
    cairo_restore(cr);
    for (int i = 0; i < int(kW * 0.02); ++i) {
        double phase = rng.next(), x = rng.range(-10, kW + 10);
        cairo_save(cr);
        cairo_translate(cr, x, 60);
        cairo_scale(cr, 1, phase < 0.5 ? 2 * phase : 1 - (phase - 0.5) * 2);
        r_.anim(cr, "Wave");
        cairo_restore(cr);
    }
}

// Level counts from 0 but is shown from 1. State 0 means locked: name and stars are hidden, the
// chains stay and the button is tinted darker. From 1 on, state is one more than the number of
// stars earned, so state 3 clears two stars to show and hides the inner "star" of star3.
void ContactSheet::levelButton(cairo_t* cr, int level, int state, bool highlighted) {
    InstanceState st;
    st.texts["LevelName"] = std::to_string(level + 1);
    if (state == 0) {
        for (const char* n : {"LevelName", "star1", "star2", "star3"}) st.hidden.insert(n);
    } else {
        st.hidden.insert("chains");
        for (int i = 1; i <= 3; ++i)
            if (i > state - 1) st.children["star" + std::to_string(i)].hidden.insert("star");
    }
    cairo_save(cr);
    if (highlighted) cairo_scale(cr, 1.1, 1.1);
    SceneRenderer::tinted(cr, state == 0 ? 0xAA99AA : 0xFFFFFF, 1,
                          [&](cairo_t* c) { r_.anim(c, "LevelButton", 0, st); });
    cairo_restore(cr);
}

// Composes one whole screen on top of sea() and hands the surface to the caller, who must destroy
// it. Value 0 gives the title without scenery; the others share the play scene, and 2 adds a
// dimmed layer and a dialog.
cairo_surface_t* ContactSheet::screen(int which) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kW), int(kH));
    cairo_t* cr = cairo_create(s);
    sea(cr, which != 0);
    if (which == 0) {
        fill(cr, 0x000000, 0.3);
        cairo_paint(cr);
        std::string title = catalog_.text("en", "Title");
        double w = 0, h = 0;
        r_.text().measure("chalkboardse-bold63", title, w, h);
        r_.text().draw(cr, "chalkboardse-bold63", title, (kW - w) * 0.5, 80);
        const int states[18] = {4, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        double x0 = kW * 0.5 - 382, x = x0, y = 250;
        for (int i = 0; i < 18; ++i) {
            cairo_save(cr);
            cairo_translate(cr, x, y);
            levelButton(cr, i, states[i], i == 4);
            cairo_restore(cr);
            x += 150;
            // Buttons start at x 130 and step by 150, so the sixth stands at 880 and the next, at
            // 1030, passes the limit of 930 and wraps. The 18 levels thus fill three rows at y
            // 250, 400 and 550.
            if (x >= x0 + 800) {
                x = x0;
                y += 150;
            }
        }
    } else {
        // Munchies drifting, the thought bubble, the pause button.
        const char* items[] = {"B", "7", "E", "G", "P", "Q"};
        const double pos[][2] = {{140, 180}, {330, 300}, {560, 150}, {720, 420}, {880, 260}, {240, 500}};
        for (int i = 0; i < 6; ++i) {
            double w = 0, h = 0;
            r_.text().measure("chalkboardse-bold63", items[i], w, h);
            r_.text().draw(cr, "chalkboardse-bold63", items[i], pos[i][0] - w / 2, pos[i][1] - h / 2);
        }
        for (int i = 0; i < 7; ++i) {  // the wanted item's bubbles
            cairo_save(cr);
            // The trail starts near the "G" at 720, 420 and climbs, swinging 6 to the right on odd
            // steps while the scale grows from 0.4 to 1.0. Its position is written out here, so it
            // has to move together with that entry of pos.
            cairo_translate(cr, 720 - 30 + i * 9 + (i % 2) * 6, 440 - i * 14);
            cairo_scale(cr, 0.4 + 0.1 * i, 0.4 + 0.1 * i);
            r_.picture(cr, "base.bubble");
            cairo_restore(cr);
        }
        cairo_save(cr);
        // Same origin as the shark in sea(), so that the bubble belongs to it.
        cairo_translate(cr, 400, 680);
        InstanceState b;
        b.texts["ThoughtLetter"] = "G";
        r_.anim(cr, "ThoughtBubble", 0, b);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, kW - 60, 10);
        r_.picture(cr, "base.pause");
        cairo_restore(cr);
        if (which == 2) {
            // Painted after everything else, so the dialog alone keeps its full brightness.
            fill(cr, 0x000000, 0.4);
            cairo_paint(cr);
            cairo_save(cr);
            cairo_translate(cr, kW / 2, 384);
            r_.anim(cr, "PauseDialog");
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    return s;
}

// ---- sounds ------------------------------------------------------------

cairo_surface_t* ContactSheet::soundList(const std::vector<SoundResult>& sounds) {
    double lineH = 20;
    // Two sounds share a row, rounded up: 5 sounds need 3 rows. The fifth, with index 4, goes to
    // the left column at y 56 + 2 * 20 = 96. An empty list leaves just the heading.
    int rows = int(sounds.size() + 1) / 2;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2400, int(60 + rows * lineH + 20));
    cairo_t* cr = cairo_create(s);
    fill(cr, 0x202850);
    cairo_paint(cr);
    TextPainter::label(cr, "Sounds: name, seconds, RMS dB, peak dB, text and the phones flite speaks", 16, 16, 22,
                       0xFFFFFF);
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundResult& r = sounds[i];
        char line[400];
        // A line that does not fit is cut at 399 characters. The quoted text is a temporary that
        // lives until the call ends, so its pointer is still valid while snprintf reads it.
        std::snprintf(line, sizeof line, "%-18s %5.2f s  %6.1f dB  %5.1f dB  %s%s%s", r.name.c_str(), r.stats.seconds,
                      r.stats.rmsDb, r.stats.peakDb, r.say.empty() ? "(effect)" : ("\"" + r.say + "\"").c_str(),
                      r.phones.empty() ? "" : "  /", r.phones.c_str());
        TextPainter::label(cr, line, 16 + (i % 2) * 1190, 56 + (i / 2) * lineH, 14, 0xFFFFFF);
    }
    cairo_destroy(cr);
    return s;
}

// ---- output ------------------------------------------------------------

void ContactSheet::write(const std::string& outDir, const std::vector<SoundResult>& sounds) {
    std::vector<std::pair<std::string, cairo_surface_t*>> parts{
        {"pictures", pictures()}, {"shark", sharkSheet()}, {"title", screen(0)},
        {"play", screen(1)},      {"pause", screen(2)},    {"sounds", soundList(sounds)}};
    double width = 0, height = 0;
    for (auto& [name, surf] : parts) {
        writePng(surf, outDir + "/" + name + ".png");
        width = std::max(width, double(cairo_image_surface_get_width(surf)));
        height += cairo_image_surface_get_height(surf) + 20;
    }
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    cairo_t* cr = cairo_create(sheet);
    fill(cr, 0x101430);
    cairo_paint(cr);
    double y = 0;
    for (auto& [name, surf] : parts) {
        cairo_set_source_surface(cr, surf, 0, y);
        cairo_paint(cr);
        y += cairo_image_surface_get_height(surf) + 20;
        // Each section is released as soon as it is copied; cr still holds a reference to the last
        // one set as its source.
        cairo_surface_destroy(surf);
    }
    cairo_destroy(cr);
    writePng(sheet, outDir + "/contact-sheet.png");
    cairo_surface_destroy(sheet);
}

}  // namespace assets
