#pragma once
// A vector drawing command list: fills, gradients, bitmap fills, strokes,
// paths and triangle meshes. Shapes and sprites own one; it draws itself
// with cairo, measures itself and tests points against its fills and strokes.

#include <string>
#include <vector>

#include "runtime/display/DrawContext.h"
#include "runtime/display/GraphicsCommand.h"

namespace runtime {

class DisplayObject;

class Graphics {
public:
    explicit Graphics(DisplayObject* owner = nullptr) : owner_(owner) {}

    void beginFill(uint32_t color, double alpha = 1);
    void beginGradientFill(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                           std::vector<double> ratios, const Matrix& matrix = Matrix(),
                           SpreadMethod spread = SpreadMethod::PAD,
                           InterpolationMethod interpolation = InterpolationMethod::RGB, double focalPointRatio = 0);
    void beginBitmapFill(BitmapDataPtr bitmap, const Matrix& matrix = Matrix(), bool repeat = true,
                         bool smooth = false);
    void endFill();
    // A NaN thickness switches strokes off; 0 draws the thinnest line (one device pixel).
    void lineStyle(double thickness, uint32_t color = 0, double alpha = 1, bool pixelHinting = false,
                   LineScaleMode scaleMode = LineScaleMode::NORMAL, CapsStyle caps = CapsStyle::ROUND,
                   JointStyle joints = JointStyle::ROUND, double miterLimit = 3);
    void lineStyle();
    // Strokes the following lines with a gradient (after lineStyle set the thickness).
    void lineGradientStyle(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                           std::vector<double> ratios, const Matrix& matrix = Matrix(),
                           SpreadMethod spread = SpreadMethod::PAD,
                           InterpolationMethod interpolation = InterpolationMethod::RGB, double focalPointRatio = 0);

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double controlX, double controlY, double anchorX, double anchorY);
    void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double anchorX, double anchorY);
    // Unknown command codes and missing coordinates end the path (logged).
    void drawPath(const std::vector<int>& commands, const std::vector<double>& data,
                  PathWinding winding = PathWinding::EVEN_ODD);
    void drawTriangles(const std::vector<double>& vertices, const std::vector<int>& indices = {},
                       const std::vector<double>& uvtData = {}, TriangleCulling culling = TriangleCulling::NONE);
    void drawRect(double x, double y, double width, double height);
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth, double ellipseHeight);
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double width, double height);
    void clear();
    // Replays recorded commands (readGraphicsData of another list, or an
    // image's command list) through the operations above, so that every
    // record is checked as if it had been drawn by hand.
    void drawGraphicsData(const std::vector<GraphicsCommand>& commands);

    // A copy of the command list (moveTo/lineTo runs come back as PATH records).
    std::vector<GraphicsCommand> readGraphicsData() const { return commands_; }
    const std::vector<GraphicsCommand>& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }

    // Draws into `cr` in its current transform.
    void render(DrawContext& context) const;
    // Local bounds of everything drawn, with or without stroke widths.
    Rectangle bounds(bool withStrokes) const;
    // Whether the local point lies in a fill or on a stroke.
    bool hitTest(double x, double y) const;

private:
    enum class Mode { RENDER, HIT };
    GraphicsCommand& pathCommand();
    void changed();
    bool walk(DrawContext& context, Mode mode, double hx, double hy) const;

    DisplayObject* owner_;
    std::vector<GraphicsCommand> commands_;
};

}  // namespace runtime
