#pragma once
// The drawing records of a vector command list, as Graphics keeps them and
// as readGraphicsData() gives them back, with their style enumerations.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "runtime/display/Matrix.h"
#include "runtime/image/BitmapData.h"

namespace runtime {

enum class GradientType { LINEAR, RADIAL };
enum class SpreadMethod { PAD, REFLECT, REPEAT };
enum class InterpolationMethod { RGB, LINEAR_RGB };
enum class CapsStyle { NONE, ROUND, SQUARE };
enum class JointStyle { ROUND, BEVEL, MITER };
enum class LineScaleMode { NORMAL, NONE, HORIZONTAL, VERTICAL };
enum class PathWinding { EVEN_ODD, NON_ZERO };
enum class TriangleCulling { NONE, POSITIVE, NEGATIVE };

// Path command codes of drawPath.
struct GraphicsPathCommand {
    static constexpr int NO_OP = 0;
    static constexpr int MOVE_TO = 1;
    static constexpr int LINE_TO = 2;
    static constexpr int CURVE_TO = 3;        // control x, y, anchor x, y
    static constexpr int WIDE_MOVE_TO = 4;    // two ignored numbers, then x, y
    static constexpr int WIDE_LINE_TO = 5;    // two ignored numbers, then x, y
    static constexpr int CUBIC_CURVE_TO = 6;  // control 1, control 2, anchor
};

// Style fields that a record may leave unset (none) hold no value; drawing
// then uses the display list's own default, which the *ToDraw accessors give.
struct GraphicsGradient {
    std::optional<GradientType> type = GradientType::LINEAR;
    std::vector<uint32_t> colors;             // 0xRRGGBB
    std::vector<double> alphas;               // 0..1
    std::vector<double> ratios;               // 0..255
    std::optional<Matrix> matrix = Matrix();  // maps the gradient square (-819.2..819.2) into the shape
    std::optional<SpreadMethod> spread = SpreadMethod::PAD;
    std::optional<InterpolationMethod> interpolation = InterpolationMethod::RGB;
    double focalPointRatio = 0;  // -1..1 along the radial gradient's x axis

    GradientType typeToDraw() const { return type.value_or(GradientType::LINEAR); }
    Matrix matrixToDraw() const { return matrix.value_or(Matrix()); }
    SpreadMethod spreadToDraw() const { return spread.value_or(SpreadMethod::PAD); }
    InterpolationMethod interpolationToDraw() const { return interpolation.value_or(InterpolationMethod::RGB); }
};

struct GraphicsCommand {
    enum class Kind { SOLID_FILL, GRADIENT_FILL, BITMAP_FILL, END_FILL, LINE_STYLE, PATH, TRIANGLES };
    Kind kind = Kind::PATH;

    // SOLID_FILL, and the colour of LINE_STYLE.
    uint32_t color = 0;
    double alpha = 1;
    // GRADIENT_FILL, and LINE_STYLE with hasGradient.
    GraphicsGradient gradient;
    bool hasGradient = false;
    // BITMAP_FILL.
    BitmapDataPtr bitmap;
    Matrix bitmapMatrix;
    bool repeat = true;
    bool smooth = false;
    // LINE_STYLE; a NaN thickness ends stroking. `hasColor` false: a stroke
    // given no fill at all, drawn in the default colour (color and alpha).
    double thickness = std::numeric_limits<double>::quiet_NaN();
    bool hasColor = true;
    bool pixelHinting = false;
    std::optional<LineScaleMode> scaleMode = LineScaleMode::NORMAL;
    std::optional<CapsStyle> caps = CapsStyle::ROUND;
    std::optional<JointStyle> joints = JointStyle::ROUND;
    double miterLimit = 3;
    // PATH.
    std::vector<int> commands;
    std::vector<double> data;
    std::optional<PathWinding> winding = PathWinding::EVEN_ODD;
    // TRIANGLES: vertex x, y pairs, index triples (all vertices in order when
    // empty), u, v (and t when three per vertex) for bitmap fills.
    std::vector<double> vertices;
    std::vector<int> indices;
    std::vector<double> uvtData;
    std::optional<TriangleCulling> culling = TriangleCulling::NONE;

    LineScaleMode scaleModeToDraw() const { return scaleMode.value_or(LineScaleMode::NORMAL); }
    CapsStyle capsToDraw() const { return caps.value_or(CapsStyle::ROUND); }
    JointStyle jointsToDraw() const { return joints.value_or(JointStyle::ROUND); }
    PathWinding windingToDraw() const { return winding.value_or(PathWinding::EVEN_ODD); }
    TriangleCulling cullingToDraw() const { return culling.value_or(TriangleCulling::NONE); }
};

}  // namespace runtime
