#pragma once
// Display helpers of the framework: curve conversion, fitting and centring,
// colour transforms, look-ups by name or point, and text dumps of the
// display list for the developer tools.

#include <string>
#include <vector>

#include "qob/Vector2D.h"
#include "runtime/display/ColorTransform.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/Matrix.h"
#include "runtime/display/Point.h"

namespace qob {

class GraphicUtil {
public:
    static constexpr double MAX_ARC_ANGLE = 0.7853981633974483;  // pi / 4

    // Anchors and controls alternating: 3 points (one curve) when the two
    // controls nearly coincide, else 9 (four curves).
    static std::vector<runtime::Point> cubicToQuadraticSplines(const runtime::Point& anchor1,
                                                               const runtime::Point& control1,
                                                               const runtime::Point& control2,
                                                               const runtime::Point& anchor2);
    // Angles in radians; equal start and stop make a full ellipse.
    static std::vector<runtime::Point> ellipticalArcToQuadraticSplines(double cx, double cy, double rx, double ry,
                                                                       double startAngle = 0, double stopAngle = 0,
                                                                       bool clockwise = true,
                                                                       double maxAngle = MAX_ARC_ANGLE);

    static void fitToRangeX(runtime::DisplayObject& obj, double min, double max);
    static void fitToRangeY(runtime::DisplayObject& obj, double min, double max);
    static void center(runtime::DisplayObject& obj);
    static void centerX(runtime::DisplayObject& obj);
    static void centerY(runtime::DisplayObject& obj);
    static void centerOnX(runtime::DisplayObject& obj, double xpos = 0);
    static void centerOnY(runtime::DisplayObject& obj, double ypos = 0);
    static double getLineSide(const Vector2D& l1, const Vector2D& l2, const Vector2D& p);

    static runtime::ColorTransform cloneColorTransform(const runtime::ColorTransform& ct);
    // 0xRRGGBBAA: tints toward the colour by AA / 255, alpha untouched.
    static runtime::ColorTransform makeTargetColorTransform(uint32_t targetColor);

    // Null when nothing under root has the name.
    static runtime::DisplayObject* findDisplayObjectByName(runtime::DisplayObject& root, const std::string& name);
    // [object Kind] "name" (x=.., y=.., w=.., h=..)
    static std::string getDisplayObjectDescription(const runtime::DisplayObject& obj);
    static std::string debugDisplayList(const runtime::DisplayObject& root);
    // The topmost object under the window point and its ancestors, one per line.
    static std::string probeDisplayList(double sx, double sy);
    static bool isMatrixFlipped(const runtime::Matrix& matrix);
    // The topmost of the application's display objects under the window point.
    static runtime::DisplayObject* findDisplayObjectAtPoint(double sx, double sy);

private:
    static void fitToRange(runtime::DisplayObject& obj, double min, double max, bool vertical);
    static void centerAxes(runtime::DisplayObject& obj, bool horizontal, bool vertical);
    static void dump(const runtime::DisplayObject& obj, const std::string& prefix, std::string& out);
};

}  // namespace qob
