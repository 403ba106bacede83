// KivoNativeText: setting the string in a system-font text field, fitting
// and aligning it in the box, and rasterising it into the text image.
#include "kivo/display/KivoNativeText.h"

#include <algorithm>
#include <cmath>

#include "kivo/display/KivoStage.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"

namespace kivo {

namespace {
// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double roundHalfUp(double v) { return std::floor(v + 0.5); }
}  // namespace

KivoNativeText::KivoNativeText(std::string faceName, int32_t fontSize, const std::optional<std::string>& text,
                               bool smoothing, bool bold, bool italic)
    : KivoBaseText(nullptr, text, smoothing, false), FontName(std::move(faceName)), Bold(bold), Italic(italic) {
    // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    FontSize = static_cast<uint32_t>(std::max(fontSize, 0));
}

KivoNativeText::~KivoNativeText() {
    // The image is shared through textImage() and may outlive the text, so it is taken off the
    // stage here.
    if (TextImage) attach(*TextImage, nullptr, false);
}

void KivoNativeText::setFontSize(uint32_t size) {
    if (size == 0) return;  // a text engine cannot set text at size 0
    FontSize = size;
    NeedsReflow = true;
    dispose();
}

void KivoNativeText::setMaxWidth(double value) {
    // An equal value keeps the present image and saves a rasterisation.
    if (value == MaxWidth) return;
    MaxWidth = value;
    dispose();
}

void KivoNativeText::setMaxHeight(double value) {
    if (value == MaxHeight) return;
    MaxHeight = value;
    dispose();
}

void KivoNativeText::setFit(uint32_t fit) {
    if (fit == Fit) return;
    Fit = fit;
    dispose();
}

void KivoNativeText::setColor(uint32_t rgb) {
    KivoBaseText::setColor(rgb);
    // The colour is part of the text format and so lies in the pixels; changing it needs a new
    // image, while a tint is applied at each draw.
    dispose();
}

double KivoNativeText::scaleFactor(uint32_t fontSize, double maxWidth, double maxHeight, double w, double h) {
    double f = 1;
    if (maxWidth > 0 && w > maxWidth) f = maxWidth / w;
    if (maxHeight > 0 && h > maxHeight) f = std::min(f, maxHeight / h);
    // Size 20 in a 150 wide box with text 210 wide gives 0.714, or 14.28 points, which is floored
    // to 14 and returned as 0.7. Rounding down keeps the result within the limit. A very small
    // factor can floor to 0, which rasterise handles as an empty crop.
    return fontSize > 0 ? std::floor(fontSize * f) / fontSize : f;
}

double KivoNativeText::adjusterScale() const { return TextAdjuster ? TextAdjuster->scaleX() : 1; }

// The order matters: layOut measures the text, align may shrink w and h, and both the crop and the
// stored size need the shrunk values. Rasterising comes after the crop because it draws the
// finished holder through it.
void KivoNativeText::bind() {
    NeedsBind = false;
    double w = 0, h = 0;
    const double layoutWidth = layOut(w, h);
    const double adjustY = align(layoutWidth, w, h);
    Crop = cropInBox(adjustY, w, h);
    rasterise(Crop);
    TextWidth = w;
    TextHeight = h;
    if (Background) Background->setSize(TextWidth, TextHeight);
}

double KivoNativeText::layOut(double& w, double& h) {
    NativeFormat = runtime::TextFormat(FontName, FontSize, TextColor, Bold, Italic);
    NativeFormat.align = HAlign == RIGHT    ? runtime::TextFormatAlign::RIGHT
                         : HAlign == CENTER ? runtime::TextFormatAlign::CENTER
                                            : runtime::TextFormatAlign::LEFT;
    NativeTextField = std::make_shared<runtime::TextField>();
    runtime::TextField& field = *NativeTextField;
    field.setEmbedFonts(false);
    field.setDefaultTextFormat(NativeFormat);
    field.setText(Text);
    field.setTextFormat(NativeFormat);
    field.setMultiline(true);
    double layoutWidth;
    if (Fit == WRAP && MaxWidth > 0) {
        // With automatic sizing off the box keeps the width given next, so lines wrap and align
        // against MaxWidth.
        field.setAutoSize(runtime::TextFieldAutoSize::NONE);
        field.setBoxWidth(MaxWidth);
        field.setWordWrap(true);
        // The measured height leaves out the field's gutters: the box keeps them,
        // or the last line loses its descenders.
        field.setBoxHeight(MaxHeight > 0 ? MaxHeight : field.textHeight() + 4);
        layoutWidth = MaxWidth;
    } else {
        field.setWordWrap(false);
        field.setAutoSize(runtime::TextFieldAutoSize::LEFT);
        layoutWidth = field.textWidth() + 4;
    }
    // In a wrapped field w can be less than the layout width: in a box of 300 with a longest line
    // of 200, w is 204 and the layout width stays 300. Placing the field needs the latter,
    // cropping to the text the former.
    w = field.textWidth() + 4;
    h = field.textHeight() + 4;
    return layoutWidth;
}

double KivoNativeText::align(double layoutWidth, double& w, double& h) {
    TextHolder = std::make_shared<runtime::Sprite>();
    TextAdjuster = std::make_shared<runtime::Sprite>();
    TextHolder->addChild(TextAdjuster);
    TextAdjuster->addChild(NativeTextField);
    if (Fit == SCALE) {
        // The measured size follows the scale, so the vertical placement and the crop work with
        // the text as it will appear.
        const double f = scaleFactor(FontSize, MaxWidth, MaxHeight, w, h);
        TextAdjuster->setScaleX(f);
        TextAdjuster->setScaleY(f);
        w *= f;
        h *= f;
    }
    double adjustX = 0, adjustY = 0;
    if (MaxWidth > 0) {
        // A wrapped field already spans the box, so its offset is 0 and the field's own alignment
        // places the lines.
        if (HAlign == RIGHT) adjustX = MaxWidth - layoutWidth;
        else if (HAlign == CENTER) adjustX = roundHalfUp((MaxWidth - layoutWidth) / 2);
    }
    if (MaxHeight > 0) {
        // Text 40 high in a box of 100 starts at 60 for BOTTOM and at 30 for CENTER.
        if (VAlign == BOTTOM) adjustY = MaxHeight - h;
        else if (VAlign == CENTER) adjustY = roundHalfUp((MaxHeight - h) / 2);
    }
    TextAdjuster->setX(adjustX);
    TextAdjuster->setY(adjustY);
    return adjustY;
}

Rectangle KivoNativeText::cropInBox(double adjustY, double w, double h) const {
    Rectangle crop;
    if (MaxWidth > 0) {
        if (HAlign == RIGHT) crop.x = MaxWidth - w;
        else if (HAlign == CENTER) crop.x = roundHalfUp((MaxWidth - w) / 2);
    }
    crop.y = adjustY;
    crop.width = w;
    crop.height = h;
    // Keep the crop inside the box.
    double right = crop.x + crop.width, bottom = crop.y + crop.height;
    // Centred text 140 wide in a box of 100 starts at -20 and ends at 120; the crop becomes 0 to
    // 100 and loses 20 on each side. Without a maximum, that axis starts at 0 and its far edge is
    // not cut.
    crop.x = std::max(crop.x, 0.0);
    crop.y = std::max(crop.y, 0.0);
    if (MaxWidth > 0) right = std::min(right, MaxWidth);
    if (MaxHeight > 0) bottom = std::min(bottom, MaxHeight);
    crop.width = std::max(right - crop.x, 0.0);
    crop.height = std::max(bottom - crop.y, 0.0);
    return crop;
}

void KivoNativeText::rasterise(const Rectangle& crop) {
    // The old image owns its page, so it is detached and disposed before the pointer is replaced;
    // dropping the pointer alone would skip that release.
    if (TextImage) {
        attach(*TextImage, nullptr, false);
        TextImage->dispose();
        TextImage.reset();
    }
    // A crop under a pixel (text shrunk to nothing) still gives an image: one
    // transparent pixel, so the text keeps a texture like any other.
    const bool empty = crop.width < 1 || crop.height < 1;
    const std::shared_ptr<runtime::DisplayObject> source =
        empty ? std::make_shared<runtime::Sprite>() : std::static_pointer_cast<runtime::DisplayObject>(TextHolder);
    TextImage = KivoImage::fromDisplayObject(source, Smoothing, empty ? Rectangle{crop.x, crop.y, 1, 1} : crop);
    if (TextImage && TextImage->Texture) {
        // The image is not a child in the tree, so it is given the text's parent for coordinates.
        // Off the stage it waits unattached until setStage passes a stage on.
        setCoordinateParent(*TextImage, _parent);
        if (_stage) attach(*TextImage, _stage, false);
    } else {
        TextImage.reset();
    }
}

void KivoNativeText::dispose(bool rebind) {
    if (rebind) return;
    // On the stage nothing else binds again, so the next draw does; off it,
    // the next attachment does.
    NeedsBind = _stage != nullptr;
    if (!TextImage) return;
    attach(*TextImage, nullptr, false);
    TextImage->dispose();
    TextImage.reset();
}

void KivoNativeText::setStage(KivoStage* stage, bool rebind) {
    KivoBaseText::setStage(stage, rebind);
    // TextImage is read after the base call, since a bind or dispose during that call replaces or
    // drops it.
    if (TextImage) attach(*TextImage, stage, rebind);
}

void KivoNativeText::render(const Affine2D& modelView, double orientation) {
    // bind clears the flag, so later draws reuse the image until another change.
    if (NeedsBind && _stage) bind();
    if (!TextImage) return;
    // The image multiplies in only its own scale, so mirroring by the text's scale has to be added
    // here.
    orientation *= _scaleX * _scaleY;
    drawBackground(modelView, orientation);
    // The image scales its colour vectors in place while drawing, so they are written again before
    // each render.
    setColourVectors(*TextImage, ColorMultVector, ColorAddVector);
    TextImage->render(modelView, orientation);
}

}  // namespace kivo
