// Graphics: recording (top), cairo path building and paint sources (middle),
// the walker that fills, strokes or hit-tests the recorded list, and bounds.

#include "runtime/display/Graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "runtime/DebugOutput.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/CairoDrawContext.h"

namespace runtime {

// ---- recording --------------------------------------------------------------

void Graphics::changed() {
    // A Graphics may have no owner, in which case nothing is told of the change. The recording
    // methods call this after commands_ holds the new state, so whatever invalidate() sets off can
    // already read it.
    if (owner_) owner_->invalidate();
}

// Consecutive drawing calls share one PATH command, so moveTo, lineTo and drawRect in a row grow a
// single record. Only the kind of the last command is checked: a lineTo after drawPath joins that
// record and takes on its winding. The reference points into commands_ and holds only until the
// next command is pushed.
GraphicsCommand& Graphics::pathCommand() {
    if (commands_.empty() || commands_.back().kind != GraphicsCommand::Kind::PATH) {
        commands_.emplace_back();
        commands_.back().kind = GraphicsCommand::Kind::PATH;
    }
    return commands_.back();
}

// Colour and opacity are kept apart, so the top byte of the colour is masked off: 0xFF336699 is
// stored as 0x336699. No endFill is needed before a new fill, because the walker treats each fill
// command as the end of the group before it.
void Graphics::beginFill(uint32_t color, double alpha) {
    GraphicsCommand c;
    c.kind = GraphicsCommand::Kind::SOLID_FILL;
    c.color = color & 0xFFFFFF;
    c.alpha = std::clamp(alpha, 0.0, 1.0);
    commands_.push_back(std::move(c));
    changed();
}

// Stops are the entries that all three lists have: 3 colours, 2 alphas and 3 ratios give n = 2.
// The resizing leaves the lists equal in length, which addStops relies on when it indexes alphas
// and ratios by colour. If one list is empty the gradient has no stops, so a fill paints nothing
// and a line falls back to its plain colour.
static GraphicsGradient makeGradient(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                                     std::vector<double> ratios, const Matrix& matrix, SpreadMethod spread,
                                     InterpolationMethod interpolation, double focal) {
    GraphicsGradient g;
    g.type = type;
    size_t n = std::min({colors.size(), alphas.size(), ratios.size()});
    if (n != colors.size() || n != alphas.size() || n != ratios.size())
        DebugOutput::write("Gradient colours, alphas and ratios differ in length; extra entries ignored");
    colors.resize(n);
    alphas.resize(n);
    ratios.resize(n);
    g.colors = std::move(colors);
    g.alphas = std::move(alphas);
    g.ratios = std::move(ratios);
    g.matrix = matrix;
    g.spread = spread;
    g.interpolation = interpolation;
    g.focalPointRatio = std::clamp(focal, -1.0, 1.0);
    return g;
}

void Graphics::beginGradientFill(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                                 std::vector<double> ratios, const Matrix& matrix, SpreadMethod spread,
                                 InterpolationMethod interpolation, double focalPointRatio) {
    GraphicsCommand c;
    c.kind = GraphicsCommand::Kind::GRADIENT_FILL;
    c.hasGradient = true;
    c.gradient = makeGradient(type, std::move(colors), std::move(alphas), std::move(ratios), matrix, spread,
                              interpolation, focalPointRatio);
    commands_.push_back(std::move(c));
    changed();
}

void Graphics::beginBitmapFill(BitmapDataPtr bitmap, const Matrix& matrix, bool repeat, bool smooth) {
    if (!bitmap) {
        DebugOutput::write("beginBitmapFill without a bitmap; filling nothing");
    }
    // The command is recorded even with a null bitmap. It still ends the fill before it, and
    // setFillSource then refuses to paint the shapes that follow.
    GraphicsCommand c;
    c.kind = GraphicsCommand::Kind::BITMAP_FILL;
    c.bitmap = std::move(bitmap);
    c.bitmapMatrix = matrix;
    c.repeat = repeat;
    c.smooth = smooth;
    commands_.push_back(std::move(c));
    changed();
}

void Graphics::endFill() {
    GraphicsCommand c;
    c.kind = GraphicsCommand::Kind::END_FILL;
    commands_.push_back(std::move(c));
    changed();
}

void Graphics::lineStyle(double thickness, uint32_t color, double alpha, bool pixelHinting, LineScaleMode scaleMode,
                         CapsStyle caps, JointStyle joints, double miterLimit) {
    GraphicsCommand c;
    c.kind = GraphicsCommand::Kind::LINE_STYLE;
    // NaN is the mark for "no line" and must survive, since walk and bounds test for it. Numbers
    // are limited to 0 to 255, and 0 is a real line that deviceLineWidth widens to one pixel.
    c.thickness = std::isnan(thickness) ? thickness : std::clamp(thickness, 0.0, 255.0);
    c.color = color & 0xFFFFFF;
    c.alpha = std::clamp(alpha, 0.0, 1.0);
    c.pixelHinting = pixelHinting;
    c.scaleMode = scaleMode;
    c.caps = caps;
    c.joints = joints;
    c.miterLimit = std::clamp(miterLimit, 1.0, 255.0);
    commands_.push_back(std::move(c));
    changed();
}

// The NaN thickness switches lines off from here on; shapes recorded afterwards are filled but not
// stroked.
void Graphics::lineStyle() { lineStyle(std::numeric_limits<double>::quiet_NaN()); }

void Graphics::lineGradientStyle(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                                 std::vector<double> ratios, const Matrix& matrix, SpreadMethod spread,
                                 InterpolationMethod interpolation, double focalPointRatio) {
    // Takes the geometry of the last line style, or a hairline when there is none.
    GraphicsCommand c;
    // Searching from the back finds the style in force. It is copied whole, so caps, joints, scale
    // mode and mitre limit carry over and only the paint changes.
    for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
        if (it->kind == GraphicsCommand::Kind::LINE_STYLE) {
            c = *it;
            break;
        }
    c.kind = GraphicsCommand::Kind::LINE_STYLE;
    // A line that was switched off comes back as a hairline, because a NaN thickness would keep
    // the gradient from being drawn.
    if (std::isnan(c.thickness)) c.thickness = 0;
    c.hasGradient = true;
    c.gradient = makeGradient(type, std::move(colors), std::move(alphas), std::move(ratios), matrix, spread,
                              interpolation, focalPointRatio);
    commands_.push_back(std::move(c));
    changed();
}

void Graphics::moveTo(double x, double y) {
    auto& p = pathCommand();
    p.commands.push_back(GraphicsPathCommand::MOVE_TO);
    p.data.insert(p.data.end(), {x, y});
    changed();
}

void Graphics::lineTo(double x, double y) {
    auto& p = pathCommand();
    p.commands.push_back(GraphicsPathCommand::LINE_TO);
    p.data.insert(p.data.end(), {x, y});
    changed();
}

void Graphics::curveTo(double cx, double cy, double ax, double ay) {
    auto& p = pathCommand();
    p.commands.push_back(GraphicsPathCommand::CURVE_TO);
    p.data.insert(p.data.end(), {cx, cy, ax, ay});
    changed();
}

void Graphics::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double ax, double ay) {
    auto& p = pathCommand();
    p.commands.push_back(GraphicsPathCommand::CUBIC_CURVE_TO);
    p.data.insert(p.data.end(), {c1x, c1y, c2x, c2y, ax, ay});
    changed();
}

// Gives how many numbers each path command takes from the data list, or -1 for an unknown one. The
// wide forms take four, the first two of which appendPath and bounds skip, so a wide command moves
// the data position by 4 but uses only the last pair.
static int dataCount(int command) {
    switch (command) {
        case GraphicsPathCommand::NO_OP: return 0;
        case GraphicsPathCommand::MOVE_TO:
        case GraphicsPathCommand::LINE_TO: return 2;
        case GraphicsPathCommand::CURVE_TO:
        case GraphicsPathCommand::WIDE_MOVE_TO:
        case GraphicsPathCommand::WIDE_LINE_TO: return 4;
        case GraphicsPathCommand::CUBIC_CURVE_TO: return 6;
        default: return -1;
    }
}

// Copies commands one at a time together with their coordinates, and stops at the first that is
// unknown or lacks data. With commands {1, 2} and three numbers, the move takes two, the line
// would need four, and only the move is recorded. This pairing is a rule of every PATH record:
// appendPath and bounds step through the data without checking its length.
void Graphics::drawPath(const std::vector<int>& commands, const std::vector<double>& data, PathWinding winding) {
    GraphicsCommand c;
    c.kind = GraphicsCommand::Kind::PATH;
    c.winding = winding;
    size_t at = 0;
    for (int cmd : commands) {
        int n = dataCount(cmd);
        if (n < 0) {
            DebugOutput::write("drawPath: unknown path command " + std::to_string(cmd) + "; path cut there");
            break;
        }
        if (at + n > data.size()) {
            DebugOutput::write("drawPath: too few coordinates for the commands; path cut there");
            break;
        }
        c.commands.push_back(cmd);
        c.data.insert(c.data.end(), data.begin() + at, data.begin() + at + n);
        at += n;
    }
    commands_.push_back(std::move(c));
    changed();
}

void Graphics::drawTriangles(const std::vector<double>& vertices, const std::vector<int>& indices,
                             const std::vector<double>& uvtData, TriangleCulling culling) {
    GraphicsCommand c;
    c.kind = GraphicsCommand::Kind::TRIANGLES;
    c.vertices = vertices;
    // Vertices are x, y pairs, so a lone last number is dropped. Nine numbers become eight, which
    // is four vertices, and valid indices then run from 0 to 3.
    if (c.vertices.size() % 2) c.vertices.pop_back();
    int count = static_cast<int>(c.vertices.size() / 2);
    for (int i : indices) {
        if (i < 0 || i >= count) {
            DebugOutput::write("drawTriangles: index " + std::to_string(i) + " out of range; triangles dropped");
            // One bad index rejects the whole call before anything is pushed, so the recorded list
            // stays as it was and the owner is not told. Later code can use stored indices without
            // a range check.
            return;
        }
    }
    c.indices = indices;
    // Leftover indices that make no full triangle are cut: seven become six.
    c.indices.resize(c.indices.size() - c.indices.size() % 3);
    c.uvtData = uvtData;
    c.culling = culling;
    commands_.push_back(std::move(c));
    changed();
}

// One move and four lines, the last returning to the first corner, so the outline is closed by its
// coordinates. The pen ends at (x, y), where a following lineTo goes on from.
void Graphics::drawRect(double x, double y, double w, double h) {
    auto& p = pathCommand();
    p.commands.insert(p.commands.end(), {1, 2, 2, 2, 2});
    p.data.insert(p.data.end(), {x, y, x + w, y, x + w, y + h, x, y + h, x, y});
    changed();
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh) {
    // A missing ellipse height means round corners with the same size as the width. The sizes are
    // full diameters, so they are halved, and each radius is held to half its side so that
    // opposite corners cannot overlap. For w = 100, h = 20, ew = 30 and no eh, the radii are rx =
    // 15 and ry = 10.
    if (std::isnan(eh) || eh <= 0) eh = ew;
    double rx = std::min(std::abs(ew) / 2, std::abs(w) / 2), ry = std::min(std::abs(eh) / 2, std::abs(h) / 2);
    if (rx <= 0 || ry <= 0) return drawRect(x, y, w, h);
    const double k = 0.5522847498;
    auto& p = pathCommand();
    double r = x + w, b = y + h;
    // The outline starts on the top edge just after the left corner and alternates an edge line
    // with a corner cubic. Each corner's control points lie k times the radius from its end points
    // along the edges, which brings the cubic close to a quarter ellipse. The number of
    // coordinates must match these commands: nine commands take 34 numbers.
    p.commands.insert(p.commands.end(), {1, 2, 6, 2, 6, 2, 6, 2, 6});
    p.data.insert(p.data.end(), {x + rx,
                                 y,
                                 r - rx,
                                 y,
                                 r - rx + k * rx,
                                 y,
                                 r,
                                 y + ry - k * ry,
                                 r,
                                 y + ry,
                                 r,
                                 b - ry,
                                 r,
                                 b - ry + k * ry,
                                 r - rx + k * rx,
                                 b,
                                 r - rx,
                                 b,
                                 x + rx,
                                 b,
                                 x + rx - k * rx,
                                 b,
                                 x,
                                 b - ry + k * ry,
                                 x,
                                 b - ry,
                                 x,
                                 y + ry,
                                 x,
                                 y + ry - k * ry,
                                 x + rx - k * rx,
                                 y,
                                 x + rx,
                                 y});
    changed();
}

// (x, y) is the corner of the enclosing box, not the centre. Four cubics, one per quarter, start
// at the rightmost point and go by way of the largest y, the leftmost point and the smallest y
// back to the start, which is where the pen is left.
void Graphics::drawEllipse(double x, double y, double w, double h) {
    const double k = 0.5522847498;
    double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    auto& p = pathCommand();
    p.commands.insert(p.commands.end(), {1, 6, 6, 6, 6});
    p.data.insert(p.data.end(), {cx + rx, cy,          cx + rx,     cy + k * ry, cx + k * rx, cy + ry, cx,
                                 cy + ry, cx - k * rx, cy + ry,     cx - rx,     cy + k * ry, cx - rx, cy,
                                 cx - rx, cy - k * ry, cx - k * rx, cy - ry,     cx,          cy - ry, cx + k * rx,
                                 cy - ry, cx + rx,     cy - k * ry, cx + rx,     cy});
    changed();
}

// Turns centre and radius into the box drawEllipse wants: centre (50, 50) with radius 10 becomes a
// 20 by 20 box at (40, 40).
void Graphics::drawCircle(double x, double y, double radius) {
    drawEllipse(x - radius, y - radius, radius * 2, radius * 2);
}

void Graphics::clear() {
    commands_.clear();
    changed();
}

// Replays each record through the public recording methods, so values set directly in a record get
// the same clamping, index checks and path cutting as drawn ones. The list passed in must not be
// the one being recorded into, since appending can move its elements during the loop.
void Graphics::drawGraphicsData(const std::vector<GraphicsCommand>& commands) {
    for (const GraphicsCommand& c : commands) {
        const GraphicsGradient& g = c.gradient;
        switch (c.kind) {
            case GraphicsCommand::Kind::SOLID_FILL: beginFill(c.color, c.alpha); break;
            case GraphicsCommand::Kind::GRADIENT_FILL:
                beginGradientFill(g.typeToDraw(), g.colors, g.alphas, g.ratios, g.matrixToDraw(), g.spreadToDraw(),
                                  g.interpolationToDraw(), g.focalPointRatio);
                break;
            case GraphicsCommand::Kind::BITMAP_FILL:
                // A record without a bitmap is left out entirely, unlike a direct beginBitmapFill
                // call, so the fill before it stays in force.
                if (c.bitmap) beginBitmapFill(c.bitmap, c.bitmapMatrix, c.repeat, c.smooth);
                break;
            case GraphicsCommand::Kind::END_FILL: endFill(); break;
            case GraphicsCommand::Kind::LINE_STYLE:
                lineStyle(c.thickness, c.color, c.alpha, c.pixelHinting, c.scaleModeToDraw(), c.capsToDraw(),
                          c.jointsToDraw(), c.miterLimit);
                if (c.hasGradient && !std::isnan(c.thickness)) {
                    // The gradient record takes the checked geometry of the plain
                    // one just made, which then goes, leaving one record as recorded.
                    lineGradientStyle(g.typeToDraw(), g.colors, g.alphas, g.ratios, g.matrixToDraw(), g.spreadToDraw(),
                                      g.interpolationToDraw(), g.focalPointRatio);
                    // lineGradientStyle has just pushed its record last, so the plain style it
                    // copied from is the one before it, at end() - 2.
                    commands_.erase(commands_.end() - 2);
                }
                break;
            case GraphicsCommand::Kind::PATH: drawPath(c.commands, c.data, c.windingToDraw()); break;
            case GraphicsCommand::Kind::TRIANGLES:
                drawTriangles(c.vertices, c.indices, c.uvtData, c.cullingToDraw());
                break;
        }
    }
}

// ---- cairo paths and sources ------------------------------------------------

namespace {

// The position is kept here in user space, beside cairo's own current point, because
// cairo_new_path forgets that point between strokes and fills while the recorded list expects
// drawing to go on from where it stopped.
struct Pen {
    double x = 0, y = 0;            // current position
    double startX = 0, startY = 0;  // start of the current subpath
};

// Without a current point cairo_line_to would only act as a move, and cairo_curve_to would start
// at its first control point. Moving to the pen first makes a path that opens with a line or curve
// start where the last one ended.
void ensureStart(cairo_t* cr, Pen& pen) {
    if (!cairo_has_current_point(cr)) {
        cairo_move_to(cr, pen.x, pen.y);
        pen.startX = pen.x;
        pen.startY = pen.y;
    }
}

// Adds one PATH record to cairo's path and moves the pen along. Each case must advance d by
// exactly the amount dataCount gives for its command, or all later coordinates are read out of
// place; a no-op takes nothing.
void appendPath(cairo_t* cr, const GraphicsCommand& c, Pen& pen) {
    const double* d = c.data.data();
    for (int cmd : c.commands) {
        switch (cmd) {
            case GraphicsPathCommand::MOVE_TO:
            case GraphicsPathCommand::WIDE_MOVE_TO:
                if (cmd == GraphicsPathCommand::WIDE_MOVE_TO) d += 2;
                cairo_move_to(cr, d[0], d[1]);
                pen = {d[0], d[1], d[0], d[1]};
                d += 2;
                break;
            case GraphicsPathCommand::LINE_TO:
            case GraphicsPathCommand::WIDE_LINE_TO:
                if (cmd == GraphicsPathCommand::WIDE_LINE_TO) d += 2;
                ensureStart(cr, pen);
                cairo_line_to(cr, d[0], d[1]);
                pen.x = d[0];
                pen.y = d[1];
                d += 2;
                break;
            case GraphicsPathCommand::CURVE_TO: {
                ensureStart(cr, pen);
                // Cairo has only cubic curves, so the quadratic is raised by placing each control
                // point two thirds of the way from an end point to the single control. From (0, 0)
                // with control (30, 60) and anchor (60, 0), the cubic's controls are (20, 40) and
                // (40, 40), and the curve is exactly the same.
                double c1x = pen.x + 2.0 / 3 * (d[0] - pen.x), c1y = pen.y + 2.0 / 3 * (d[1] - pen.y);
                double c2x = d[2] + 2.0 / 3 * (d[0] - d[2]), c2y = d[3] + 2.0 / 3 * (d[1] - d[3]);
                cairo_curve_to(cr, c1x, c1y, c2x, c2y, d[2], d[3]);
                pen.x = d[2];
                pen.y = d[3];
                d += 4;
                break;
            }
            case GraphicsPathCommand::CUBIC_CURVE_TO:
                ensureStart(cr, pen);
                cairo_curve_to(cr, d[0], d[1], d[2], d[3], d[4], d[5]);
                pen.x = d[4];
                pen.y = d[5];
                d += 6;
                break;
            default: break;
        }
    }
}

// Vertex index list of a triangle command (all vertices in order without indices).
int triangleVertex(const GraphicsCommand& c, size_t i) {
    return c.indices.empty() ? static_cast<int>(i) : c.indices[i];
}

// Rounds down to whole triangles: 11 vertices without indices give 9 corners. Index lists were
// already cut to a multiple of three when recorded.
size_t triangleCornerCount(const GraphicsCommand& c) {
    return c.indices.empty() ? (c.vertices.size() / 2) / 3 * 3 : c.indices.size();
}

// Whether a triangle survives culling: POSITIVE removes triangles that turn
// clockwise on screen (positive area with y down), NEGATIVE the others.
bool keepTriangle(cairo_t* cr, const GraphicsCommand& c, size_t i) {
    const TriangleCulling culling = c.cullingToDraw();
    if (culling == TriangleCulling::NONE) return true;
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        int v = triangleVertex(c, i + k);
        x[k] = c.vertices[2 * v];
        y[k] = c.vertices[2 * v + 1];
        // The corners are compared in device space, so a transform that mirrors the object also
        // flips which side is culled.
        cairo_user_to_device(cr, &x[k], &y[k]);
    }
    // Twice the signed area. Corners (0, 0), (10, 0), (0, 10) give 100, clockwise with y down, so
    // POSITIVE drops that triangle and NEGATIVE keeps it. A triangle of zero area is dropped by
    // both.
    double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    return culling == TriangleCulling::POSITIVE ? area < 0 : area > 0;
}

void triangleSubpath(cairo_t* cr, const GraphicsCommand& c, size_t i) {
    for (int k = 0; k < 3; ++k) {
        int v = triangleVertex(c, i + k);
        if (k == 0) cairo_move_to(cr, c.vertices[2 * v], c.vertices[2 * v + 1]);
        else cairo_line_to(cr, c.vertices[2 * v], c.vertices[2 * v + 1]);
    }
    cairo_close_path(cr);
}

// The standard sRGB transfer curve and its inverse on channels from 0 to 1, each with a straight
// part near black. addStops uses them to mix colours in linear light.
double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double linearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

void addStops(cairo_pattern_t* p, const GraphicsGradient& g) {
    auto channel = [](uint32_t c, int shift) { return ((c >> shift) & 0xFF) / 255.0; };
    for (size_t i = 0; i < g.colors.size(); ++i) {
        // Ratios run from 0 to 255 and cairo's offsets from 0 to 1.
        double off = std::clamp(g.ratios[i], 0.0, 255.0) / 255.0;
        uint32_t c = g.colors[i];
        if (g.interpolationToDraw() == InterpolationMethod::LINEAR_RGB && i > 0) {
            // cairo blends in sRGB; intermediate stops make it follow linear light.
            double off0 = std::clamp(g.ratios[i - 1], 0.0, 255.0) / 255.0;
            uint32_t c0 = g.colors[i - 1];
            // Fifteen extra stops go between each neighbouring pair, evenly spaced in offset.
            // Halfway from black to white (s = 8) the linear value 0.5 becomes about 0.735 in
            // sRGB, where plain blending would give 0.5. Alpha is mixed directly, without the
            // curve. The first colour has no predecessor, hence the i > 0 test above.
            for (int s = 1; s < 16; ++s) {
                double t = s / 16.0;
                auto mix = [&](int shift) {
                    double a = srgbToLinear(channel(c0, shift)), b = srgbToLinear(channel(c, shift));
                    return linearToSrgb(a + (b - a) * t);
                };
                cairo_pattern_add_color_stop_rgba(p, off0 + (off - off0) * t, mix(16), mix(8), mix(0),
                                                  g.alphas[i - 1] + (g.alphas[i] - g.alphas[i - 1]) * t);
            }
        }
        cairo_pattern_add_color_stop_rgba(p, off, channel(c, 16), channel(c, 8), channel(c, 0),
                                          std::clamp(g.alphas[i], 0.0, 1.0));
    }
}

// Builds the gradient in a fixed space reaching 819.2 either side of the origin, and lets the
// matrix stretch it over the shape. The radial form grows from a point at the focal ratio, so a
// ratio of 0.5 puts it at x = 409.6, out to a circle round the origin. The caller owns the
// returned pattern and must destroy it.
cairo_pattern_t* gradientPattern(const GraphicsGradient& g) {
    cairo_pattern_t* p;
    if (g.typeToDraw() == GradientType::LINEAR) {
        p = cairo_pattern_create_linear(-819.2, 0, 819.2, 0);
    } else {
        p = cairo_pattern_create_radial(g.focalPointRatio * 819.2, 0, 0, 0, 0, 819.2);
    }
    addStops(p, g);
    const SpreadMethod spread = g.spreadToDraw();
    cairo_pattern_set_extend(p, spread == SpreadMethod::PAD       ? CAIRO_EXTEND_PAD
                                : spread == SpreadMethod::REFLECT ? CAIRO_EXTEND_REFLECT
                                                                  : CAIRO_EXTEND_REPEAT);
    Matrix inv = g.matrixToDraw();
    // Cairo's pattern matrix goes from user space to pattern space, the reverse of the recorded
    // one, hence the inversion. When that fails, the substitute sends each point to (1e9, 1e9),
    // far outside the gradient, where PAD extends the last stop.
    if (!inv.invert()) inv = Matrix(0, 0, 0, 0, 1e9, 1e9);  // a degenerate box paints its end colour
    cairo_matrix_t m{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
    cairo_pattern_set_matrix(p, &m);
    return p;
}

// Cairo does not copy the pixels here: the surface reads the bitmap's own memory, so the bitmap
// has to outlive each use of the surface or of a pattern made from it. Rows are taken as tightly
// packed, four bytes to a pixel.
cairo_surface_t* bitmapSurface(const BitmapData& b) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(b.pixels())),
                                               b.transparent() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, b.width(),
                                               b.height(), b.width() * 4);
}

// The mapping from texels to user space is a parameter, not read from the command, so that
// fillMappedTriangles can give each triangle its own. The pattern holds its own reference to the
// surface, which is why the surface can be released at once. The caller destroys the pattern.
cairo_pattern_t* bitmapPattern(const GraphicsCommand& c, const Matrix& mapping) {
    cairo_surface_t* s = bitmapSurface(*c.bitmap);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(p, c.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
    cairo_pattern_set_filter(p, c.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    Matrix inv = mapping;
    if (!inv.invert()) inv = Matrix();
    cairo_matrix_t m{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
    cairo_pattern_set_matrix(p, &m);
    return p;
}

// Sets the paint of a fill command; false when it paints nothing.
bool setFillSource(cairo_t* cr, const GraphicsCommand& fill) {
    switch (fill.kind) {
        case GraphicsCommand::Kind::SOLID_FILL:
            cairo_set_source_rgba(cr, ((fill.color >> 16) & 0xFF) / 255.0, ((fill.color >> 8) & 0xFF) / 255.0,
                                  (fill.color & 0xFF) / 255.0, fill.alpha);
            return true;
        case GraphicsCommand::Kind::GRADIENT_FILL: {
            if (fill.gradient.colors.empty()) return false;
            cairo_pattern_t* p = gradientPattern(fill.gradient);
            cairo_set_source(cr, p);
            // The context keeps its own reference to the source, so only the one from creating the
            // pattern is given up.
            cairo_pattern_destroy(p);
            return true;
        }
        case GraphicsCommand::Kind::BITMAP_FILL: {
            if (!fill.bitmap || fill.bitmap->width() == 0) return false;
            cairo_pattern_t* p = bitmapPattern(fill, fill.bitmapMatrix);
            cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
            return true;
        }
        default: return false;
    }
}

// Device-space line width of a stroke under the current transform.
double deviceLineWidth(cairo_t* cr, const GraphicsCommand& s) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The lengths of the transformed x and y unit vectors; the default mode uses the square root
    // of the area scale instead. Under a scale of 2 by 8, a thickness of 3 becomes 6 for
    // HORIZONTAL, 24 for VERTICAL, 3 for NONE and 3 * 4 = 12 otherwise.
    double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);
    const LineScaleMode mode = s.scaleModeToDraw();
    double scale = mode == LineScaleMode::NONE         ? 1
                   : mode == LineScaleMode::HORIZONTAL ? sx
                   : mode == LineScaleMode::VERTICAL   ? sy
                                                       : std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
    return std::max(1.0, s.thickness * scale);  // 0 and anything thinner draw one pixel
}

// Moves the path onto pixel centres (odd widths) or pixel edges (even widths).
void hintPath(cairo_t* cr, double width) {
    // Must run under the identity matrix, so that the copied points are device pixels. At width 3
    // an x of 10.2 moves to 10.5; at width 2 it moves to 10. Parity is taken from the rounded
    // width, so 1.4 counts as odd.
    cairo_path_t* path = cairo_copy_path(cr);
    bool odd = static_cast<long>(std::lround(width)) % 2 == 1;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        // Element 0 of each piece is its header and the points follow it; the header's length
        // counts itself, so a close-path piece has no points to move.
        for (int k = 1; k < path->data[i].header.length; ++k) {
            auto& pt = path->data[i + k].point;
            pt.x = odd ? std::floor(pt.x) + 0.5 : std::round(pt.x);
            pt.y = odd ? std::floor(pt.y) + 0.5 : std::round(pt.y);
        }
    }
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

// Strokes (or tests) the current path, built in user space, with the style.
bool finishStroke(cairo_t* cr, const GraphicsCommand& s, bool hit, double hx, double hy) {
    // A context in an error state draws nothing more, and asking it for its
    // source would leak a pattern.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_new_path(cr);
        return false;
    }
    // The width depends on the current transform, so it has to be worked out before the identity
    // matrix is set below.
    double width = deviceLineWidth(cr, s);
    const CapsStyle caps = s.capsToDraw();
    const JointStyle joints = s.jointsToDraw();
    cairo_set_line_cap(cr, caps == CapsStyle::NONE    ? CAIRO_LINE_CAP_BUTT
                           : caps == CapsStyle::ROUND ? CAIRO_LINE_CAP_ROUND
                                                      : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, joints == JointStyle::ROUND   ? CAIRO_LINE_JOIN_ROUND
                            : joints == JointStyle::BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, s.miterLimit);
    // A gradient without stops is passed over and the record's plain colour and alpha are used.
    if (s.hasGradient && !s.gradient.colors.empty()) {
        cairo_pattern_t* p = gradientPattern(s.gradient);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    } else {
        cairo_set_source_rgba(cr, ((s.color >> 16) & 0xFF) / 255.0, ((s.color >> 8) & 0xFF) / 255.0,
                              (s.color & 0xFF) / 255.0, s.alpha);
    }
    // The path is held in device space, so stroking under the identity gives a
    // device-pixel width whatever the scale mode; the source keeps its own matrix.
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_pattern_t* src = currentSource(cr);
    if (!src) {  // setting the source above failed
        cairo_new_path(cr);
        return false;
    }
    cairo_matrix_t pm;
    cairo_pattern_get_matrix(src, &pm);
    cairo_matrix_t inv = saved;
    cairo_matrix_invert(&inv);
    cairo_matrix_multiply(&pm, &inv, &pm);
    cairo_pattern_set_matrix(src, &pm);
    cairo_identity_matrix(cr);
    if (s.pixelHinting) hintPath(cr, width);
    cairo_set_line_width(cr, width);
    bool inside = false;
    // The test runs under the identity, so hx and hy are read as device coordinates here. In
    // hitTest the context has no transform, which makes them the same as the object's own
    // coordinates.
    if (hit) inside = cairo_in_stroke(cr, hx, hy);
    else cairo_stroke(cr);
    // cairo_stroke clears the path itself but cairo_in_stroke leaves it, so after a missed test
    // the old path would otherwise run into the next stroke.
    cairo_new_path(cr);
    cairo_set_matrix(cr, &saved);
    return inside;
}

// END_FILL counts as a fill because it also ends a group; the walker then skips the fill pass for
// the group that follows it.
bool isFill(GraphicsCommand::Kind k) {
    return k == GraphicsCommand::Kind::SOLID_FILL || k == GraphicsCommand::Kind::GRADIENT_FILL ||
           k == GraphicsCommand::Kind::BITMAP_FILL || k == GraphicsCommand::Kind::END_FILL;
}

// Draws the triangles of a bitmap fill with their u, v mapping, each one on its own.
void fillMappedTriangles(cairo_t* cr, const GraphicsCommand& fill, const GraphicsCommand& c) {
    const BitmapData& b = *fill.bitmap;
    size_t stride = c.uvtData.size() / (c.vertices.size() / 2) >= 3 ? 3 : 2;
    for (size_t i = 0; i + 2 < triangleCornerCount(c) + 0; i += 3) {
        if (!keepTriangle(cr, c, i)) continue;
        double x[3], y[3], u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            int vi = triangleVertex(c, i + k);
            x[k] = c.vertices[2 * vi];
            y[k] = c.vertices[2 * vi + 1];
            // The u and v values are fractions of the bitmap, turned into texels here. In data
            // with three numbers per vertex the third is stepped over and not used.
            u[k] = c.uvtData[stride * vi] * b.width();
            v[k] = c.uvtData[stride * vi + 1] * b.height();
        }
        // The affine map taking texel space (u, v) onto the triangle.
        double du1 = u[1] - u[0], dv1 = v[1] - v[0], du2 = u[2] - u[0], dv2 = v[2] - v[0];
        double det = du1 * dv2 - du2 * dv1;
        // Corners that fall on one line in the texture have no affine map, so the triangle is left
        // out before the division by det.
        if (det == 0) continue;
        double dx1 = x[1] - x[0], dy1 = y[1] - y[0], dx2 = x[2] - x[0], dy2 = y[2] - y[0];
        // Solves for the matrix that carries the two texture edges onto the two triangle edges;
        // the offsets below then pin the first corner. With a 64 by 64 bitmap, u, v corners (0,
        // 0), (1, 0), (0, 1) and a triangle (0, 0), (128, 0), (0, 128), det is 4096 and a = d =
        // 128 * 64 / 4096 = 2, a doubling with no skew.
        Matrix m((dx1 * dv2 - dx2 * dv1) / det, (dy1 * dv2 - dy2 * dv1) / det, (dx2 * du1 - dx1 * du2) / det,
                 (dy2 * du1 - dy1 * du2) / det, 0, 0);
        m.tx = x[0] - (m.a * u[0] + m.c * v[0]);
        m.ty = y[0] - (m.b * u[0] + m.d * v[0]);
        cairo_pattern_t* p = bitmapPattern(fill, m);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_new_path(cr);
        triangleSubpath(cr, c, i);
        cairo_fill(cr);
    }
}

}  // namespace

// ---- the walker -------------------------------------------------------------

// The list is cut into fill groups at each fill command; a group is filled
// first and its lines stroked over it, with the pen carried across groups.
bool Graphics::walk(DrawContext& context, Mode mode, double hx, double hy) const {
    cairo_t* cr = context.cairo;
    // In HIT mode nothing is painted and the walk returns true at the first shape or line
    // containing the point. A fill counts whatever its colour or alpha, since its paint is not
    // looked at. In RENDER mode the result stays false, so the walk runs to the end of the list.
    const bool hit = mode == Mode::HIT;
    const GraphicsCommand* fill = nullptr;
    const GraphicsCommand* stroke = nullptr;
    Pen pen;
    size_t begin = 0;
    // For the list LINE_STYLE, SOLID_FILL, PATH, END_FILL the groups are [0, 1) with no fill, [2,
    // 3) with the solid fill and the empty [4, 4) after END_FILL. The test is <= because a list
    // ending in a fill command leaves begin equal to the size; the break at the bottom ends the
    // loop there.
    while (begin <= commands_.size()) {
        size_t end = begin;
        while (end < commands_.size() && !isFill(commands_[end].kind)) ++end;
        // Fill pass over [begin, end).
        if (fill && fill->kind != GraphicsCommand::Kind::END_FILL) {
            // The fill pass moves a copy of the pen, because the stroke pass goes over the same
            // commands again and must start from the same position. Only the stroke pass moves the
            // real one.
            Pen p = pen;
            cairo_new_path(cr);
            PathWinding winding = PathWinding::EVEN_ODD;
            bool any = false;
            for (size_t i = begin; i < end; ++i) {
                const auto& c = commands_[i];
                if (c.kind == GraphicsCommand::Kind::PATH) {
                    if (!c.commands.empty() && c.commands[0] != GraphicsPathCommand::MOVE_TO &&
                        c.commands[0] != GraphicsPathCommand::WIDE_MOVE_TO)
                        ensureStart(cr, p);
                    appendPath(cr, c, p);
                    // All paths of a group are filled as one shape, so a single NON_ZERO path sets
                    // the rule for the whole group.
                    if (c.windingToDraw() == PathWinding::NON_ZERO) winding = PathWinding::NON_ZERO;
                    any = true;
                } else if (c.kind == GraphicsCommand::Kind::TRIANGLES) {
                    // Triangles fill one by one, so overlapping ones never cancel out.
                    cairo_save(cr);
                    cairo_new_path(cr);
                    // Texture mapping needs at least one u, v pair per vertex; vertices also holds
                    // two numbers per vertex, so the sizes compare directly. With less data the
                    // triangles are filled like any shape, through the fill's own bitmap matrix. A
                    // hit test needs only the outlines.
                    bool mapped = fill->kind == GraphicsCommand::Kind::BITMAP_FILL && fill->bitmap &&
                                  fill->bitmap->width() > 0 && c.uvtData.size() >= c.vertices.size();
                    if (mapped && !hit) {
                        fillMappedTriangles(cr, *fill, c);
                    } else {
                        for (size_t t = 0; t + 2 < triangleCornerCount(c); t += 3) {
                            if (!keepTriangle(cr, c, t)) continue;
                            cairo_new_path(cr);
                            triangleSubpath(cr, c, t);
                            if (hit) {
                                if (cairo_in_fill(cr, hx, hy)) {
                                    cairo_restore(cr);
                                    return true;
                                }
                            } else if (setFillSource(cr, *fill)) {
                                cairo_fill(cr);
                            }
                        }
                    }
                    cairo_restore(cr);
                }
            }
            if (any) {
                cairo_set_fill_rule(
                    cr, winding == PathWinding::EVEN_ODD ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                if (hit) {
                    if (cairo_in_fill(cr, hx, hy)) return true;
                } else if (setFillSource(cr, *fill)) {
                    cairo_fill(cr);
                }
            }
            // A hit test leaves the path in place, so it is cleared before the stroke pass builds
            // its own.
            cairo_new_path(cr);
        }
        // Stroke pass over the same range.
        cairo_new_path(cr);
        for (size_t i = begin; i < end; ++i) {
            const auto& c = commands_[i];
            if (c.kind == GraphicsCommand::Kind::LINE_STYLE) {
                // What was collected so far belongs to the old style and is stroked before the new
                // one takes over. The style in force is kept from group to group, so a fill change
                // does not end it.
                if (stroke && !std::isnan(stroke->thickness) && finishStroke(cr, *stroke, hit, hx, hy)) return true;
                stroke = &c;
                cairo_new_path(cr);
            } else if (c.kind == GraphicsCommand::Kind::PATH) {
                if (stroke && !std::isnan(stroke->thickness)) {
                    if (!c.commands.empty() && c.commands[0] != GraphicsPathCommand::MOVE_TO &&
                        c.commands[0] != GraphicsPathCommand::WIDE_MOVE_TO) {
                        // finishStroke has cleared the path at a style or group change, so a
                        // record that opens with a line or curve is restarted at the carried pen.
                        cairo_move_to(cr, pen.x, pen.y);
                    }
                    appendPath(cr, c, pen);
                } else {
                    // With no line in force the path is still built and then thrown away, since
                    // appendPath is what moves the pen. Without this, a later stroke that starts
                    // with lineTo would begin at a stale position.
                    cairo_new_path(cr);
                    appendPath(cr, c, pen);
                    cairo_new_path(cr);
                }
            } else if (c.kind == GraphicsCommand::Kind::TRIANGLES && stroke && !std::isnan(stroke->thickness)) {
                for (size_t t = 0; t + 2 < triangleCornerCount(c); t += 3) triangleSubpath(cr, c, t);
            }
        }
        if (stroke && !std::isnan(stroke->thickness) && finishStroke(cr, *stroke, hit, hx, hy)) return true;
        if (end >= commands_.size()) break;
        // A new fill (or its end) closes the previous fill's shape; the pen returns to its start.
        fill = &commands_[end];
        begin = end + 1;
    }
    return false;
}

// The walk changes source, line settings and fill rule, so the state is saved round it and the
// caller's context comes back as it was. Restoring also drops the last source, which may refer to
// a bitmap's pixels.
void Graphics::render(DrawContext& context) const {
    if (commands_.empty()) return;
    cairo_save(context.cairo);
    walk(context, Mode::RENDER, 0, 0);
    cairo_restore(context.cairo);
}

// x and y are in the object's own coordinates, as the fresh context has the identity transform.
// One pixel of surface is enough because cairo's in-fill and in-stroke tests ignore the surface
// size. Line widths are likewise unscaled here, with a minimum of one unit.
bool Graphics::hitTest(double x, double y) const {
    if (commands_.empty()) return false;
    // Kept for the process's lifetime: every hit test draws into it.
    static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    const CairoPtr cr(cairo_create(scratch));
    DrawContext context{cr.get()};
    return walk(context, Mode::HIT, x, y);
}

// ---- bounds -----------------------------------------------------------------

namespace {

struct BoundsBuilder {
    double l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    void add(double x, double y, double pad) {
        // The first point sets the box instead of widening it; otherwise the zero start values
        // would pull the origin into the bounds of a shape that lies elsewhere.
        if (!any) {
            l = x - pad, t = y - pad, r = x + pad, b = y + pad;
            any = true;
            return;
        }
        l = std::min(l, x - pad), t = std::min(t, y - pad);
        r = std::max(r, x + pad), b = std::max(b, y + pad);
    }
    // A cubic's extremes: the end points plus the roots of its derivative.
    void cubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3, double pad) {
        add(x3, y3, pad);
        auto roots = [&](double p0, double p1, double p2, double p3, auto&& onT) {
            // The coefficients of the cubic's derivative, divided by 3. A raised quadratic has a =
            // 0 and takes the linear branch: y values 0, 40, 40, 0 give bb = -80, c = 40 and t =
            // 0.5, where y is 30, so the box stops at the curve and not at its control points.
            double a = -p0 + 3 * p1 - 3 * p2 + p3, bb = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
            if (std::abs(a) < 1e-12) {
                if (std::abs(bb) > 1e-12) onT(-c / bb);
                return;
            }
            double disc = bb * bb - 4 * a * c;
            if (disc < 0) return;
            double s = std::sqrt(disc);
            onT((-bb + s) / (2 * a));
            onT((-bb - s) / (2 * a));
        };
        auto at = [&](double tt) {
            // Roots outside the open range 0 to 1 lie off the drawn piece, and the end points are
            // already covered.
            if (tt <= 0 || tt >= 1) return;
            double u = 1 - tt;
            add(u * u * u * x0 + 3 * u * u * tt * x1 + 3 * u * tt * tt * x2 + tt * tt * tt * x3,
                u * u * u * y0 + 3 * u * u * tt * y1 + 3 * u * tt * tt * y2 + tt * tt * tt * y3, pad);
        };
        roots(x0, x1, x2, x3, at);
        roots(y0, y1, y2, y3, at);
    }
};

}  // namespace

Rectangle Graphics::bounds(bool withStrokes) const {
    BoundsBuilder bb;
    double pad = 0;
    double px = 0, py = 0;
    for (const auto& c : commands_) {
        if (c.kind == GraphicsCommand::Kind::LINE_STYLE) {
            // Half the thickness is added on each side of every point recorded from here on, in
            // the object's units. Without strokes, or with lines switched off, the pad returns to
            // 0.
            pad = withStrokes && !std::isnan(c.thickness) ? c.thickness / 2 : 0;
        } else if (c.kind == GraphicsCommand::Kind::PATH) {
            const double* d = c.data.data();
            bool started = false;
            for (int cmd : c.commands) {
                int n = dataCount(cmd);
                // These are the GraphicsPathCommand numbers: 4 and 5 are the wide move and line,
                // whose first pair is skipped. The step at the end of the loop still uses the full
                // count from dataCount.
                const double* q = d + (cmd == 4 || cmd == 5 ? 2 : 0);
                if (cmd == 1 || cmd == 4) {
                    px = q[0], py = q[1];
                    started = false;
                } else if (cmd == 2 || cmd == 5 || cmd == 3 || cmd == 6) {
                    // The start point is added only once something is drawn from it, so a moveTo
                    // with nothing after it does not widen the bounds.
                    if (!started) bb.add(px, py, pad);
                    started = true;
                    if (cmd == 2 || cmd == 5) {
                        bb.add(q[0], q[1], pad);
                        px = q[0], py = q[1];
                    } else if (cmd == 3) {
                        // Uses the same two-thirds raising as appendPath, so the box is measured
                        // on the curve that is drawn.
                        bb.cubic(px, py, px + 2.0 / 3 * (q[0] - px), py + 2.0 / 3 * (q[1] - py),
                                 q[2] + 2.0 / 3 * (q[0] - q[2]), q[3] + 2.0 / 3 * (q[1] - q[3]), q[2], q[3], pad);
                        px = q[2], py = q[3];
                    } else {
                        bb.cubic(px, py, q[0], q[1], q[2], q[3], q[4], q[5], pad);
                        px = q[4], py = q[5];
                    }
                }
                d += n;
            }
        } else if (c.kind == GraphicsCommand::Kind::TRIANGLES) {
            for (size_t i = 0; i < triangleCornerCount(c); ++i) {
                int v = triangleVertex(c, i);
                bb.add(c.vertices[2 * v], c.vertices[2 * v + 1], pad);
            }
        }
    }
    // A list with no drawn points, such as one holding only styles and moves, gives an empty
    // rectangle and not a box built from unset edges.
    if (!bb.any) return {};
    return {bb.l, bb.t, bb.r - bb.l, bb.b - bb.t};
}

}  // namespace runtime
