#pragma once
// Text without a bitmap font: the string is set in the platform text engine
// with a named system font, rasterised into a texture and shown as one
// image. Every bind runs the text engine and a rasterisation, so it suits
// places where no bitmap font exists. Its width and height are those of the
// last rasterisation (0 before the first). A change on the stage drops the
// image and sets the text again when it next draws, so several changes in
// one frame cost one rasterisation.

#include <memory>

#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoImage.h"
#include "runtime/display/TextFormat.h"

namespace runtime {
class Sprite;
class TextField;
}  // namespace runtime

namespace kivo {

class KivoNativeText : public KivoBaseText {
public:
    KivoNativeText(std::string faceName, int32_t fontSize, const std::optional<std::string>& text = std::nullopt,
                   bool smoothing = true, bool bold = false, bool italic = false);
    ~KivoNativeText() override;

    void setFontSize(uint32_t size) override;
    void setMaxWidth(double value) override;
    void setMaxHeight(double value) override;
    void setFit(uint32_t fit) override;
    void setColor(uint32_t rgb) override;

    void bind() override;
    // Drops the text image (kept on a rebind, which binds again at once).
    void dispose(bool rebind = false) override;
    void render(const Affine2D& modelView, double orientation) override;

    // The shrink factor of the SCALE fit for a measured box of w x h:
    // whole font-size steps, never above 1.
    static double scaleFactor(uint32_t fontSize, double maxWidth, double maxHeight, double w, double h);

    const KivoImagePtr& textImage() const { return TextImage; }
    const std::string& fontName() const { return FontName; }
    bool bold() const { return Bold; }
    bool italic() const { return Italic; }
    double adjusterScale() const;
    const Rectangle& cropRect() const { return Crop; }

protected:
    void setStage(KivoStage* stage, bool rebind = false) override;
    void flowText() override {}  // the text engine measures native text

    std::string FontName;
    bool Bold = false;
    bool Italic = false;
    runtime::TextFormat NativeFormat;
    std::shared_ptr<runtime::TextField> NativeTextField;
    std::shared_ptr<runtime::Sprite> TextHolder;
    std::shared_ptr<runtime::Sprite> TextAdjuster;
    KivoImagePtr TextImage;
    Rectangle Crop;

private:
    // The steps of bind. Sets the string in a new text field with the
    // format, wrapping or not; gives the width the lines were laid out in
    // and sets the text's size, gutters included.
    double layOut(double& w, double& h);
    // Holds the field in the adjuster, scales it down to fit when asked
    // (w and h follow) and places it in the box; gives its vertical offset.
    double align(double layoutWidth, double& w, double& h);
    // The part of the holder the image shows: the text where it lies in
    // the box, kept inside the box.
    Rectangle cropInBox(double adjustY, double w, double h) const;
    // Replaces the text image with the holder drawn through `crop`.
    void rasterise(const Rectangle& crop);

    // A change dropped the image since the last bind.
    bool NeedsBind = false;
};

}  // namespace kivo
