// KivoDynamicText: glyph images laid out on every change and drawn through
// the stage's batch.
#include "kivo/display/KivoDynamicText.h"

namespace kivo {

KivoDynamicText::KivoDynamicText(KivoFontPtr font, const std::optional<std::string>& text, bool smoothing)
    : KivoBaseText(std::move(font), text, smoothing, true) {
    // The base constructor's changes could not reach this class's dispose yet.
    bind();
}

// The images are held by shared pointers that glyphs() also hands out, so one may outlive the
// text; detaching keeps it from pointing at the stage.
KivoDynamicText::~KivoDynamicText() {
    for (const KivoImagePtr& glyph : Glyphs) attach(*glyph, nullptr, false);
}

// The origin is already in final units, while x and y still need TextScale: with TextScale 0.5,
// origin 10 and x 40 the image lands at 30. Its own scale also carries FontScale.
void KivoDynamicText::placeGlyph(const KivoFontCharacterPtr& glyph, double origin, double x, double y) {
    auto image = std::make_shared<KivoImage>(glyph, Smoothing);
    const double s = TextScale * FontScale;
    image->setScaleX(s);
    image->setScaleY(s);
    image->setX(origin + x * TextScale);
    image->setY(y * TextScale);
    // Off stage the image stays detached until setStage passes the stage on.
    if (_stage) attach(*image, _stage, false);
    Glyphs.push_back(std::move(image));
}

// Old images are detached and cleared first, so binding twice in a row does not double the glyphs.
void KivoDynamicText::bind() {
    for (const KivoImagePtr& glyph : Glyphs) attach(*glyph, nullptr, false);
    Glyphs.clear();
    placeGlyphs(false);
}

void KivoDynamicText::dispose(bool rebind) {
    for (const KivoImagePtr& glyph : Glyphs) attach(*glyph, nullptr, false);
    Glyphs.clear();
    if (!rebind) bind();  // a rebind binds right after
}

void KivoDynamicText::setStage(KivoStage* stage, bool rebind) {
    KivoBaseText::setStage(stage, rebind);
    for (const KivoImagePtr& glyph : Glyphs) attach(*glyph, stage, rebind);
}

void KivoDynamicText::render(const Affine2D& modelView, double orientation) {
    orientation *= _scaleX * _scaleY;
    drawBackground(modelView, orientation);
    // Colours are handed to the glyphs on each render, so a colour change needs no new layout. The
    // text colour scales red, green and blue only; alpha comes from the object's own vector.
    const auto& add = ColorAddVector;
    const std::array<double, 4> mult = {ColorMultVector[0] * TextColorRed, ColorMultVector[1] * TextColorGreen,
                                        ColorMultVector[2] * TextColorBlue, ColorMultVector[3]};
    for (const KivoImagePtr& glyph : Glyphs) {
        setColourVectors(*glyph, mult, add);
        glyph->render(glyph->getTransform(modelView), orientation);
    }
}

}  // namespace kivo
