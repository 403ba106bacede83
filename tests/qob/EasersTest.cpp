/*
 * Runs the easing functions through one table of inputs and hand-checked results. Each row holds a
 * plain function pointer, so functions of the same double-to-double shape share a single loop and
 * a new check needs only a new row. The rows gather at the ends, at the break points between
 * pieces of a formula and just beside them, because a wrong branch or a rounding slip shows up
 * there first.
 */
#include "qob/easing/Easers.h"

#include <gtest/gtest.h>

using qob::Easers;

namespace {

// The easer must convert to a plain double(double) pointer, so a function with further parameters
// would not fit this table.
struct Case {
    const char* name;
    double (*easer)(double);
    // Progress from 0 to 1; rows with 1.5 and 2 go past the end to pin the value that is held
    // there.
    double f;
    double expected;
};

// Expected values are worked out from the formulas by hand or independently.
const Case cases[] = {
    {"linear", Easers::linear, 0.3, 0.3},
    {"linear end", Easers::linear, 1, 1},
    {"accel", Easers::accel, 0.5, 0.25},
    {"accel end", Easers::accel, 1, 1},
    {"deccel", Easers::deccel, 0.5, 0.75},
    {"deccel end", Easers::deccel, 1, 1},
    {"accelDeccel first half", Easers::accelDeccel, 0.25, 0.125},
    {"accelDeccel middle", Easers::accelDeccel, 0.5, 0.5},
    {"accelDeccel second half", Easers::accelDeccel, 0.75, 0.875},
    {"accelDeccel end", Easers::accelDeccel, 1, 1},
    // The sine family starts at 0 and is exactly 0 at the end, not sin(pi).
    {"sine near start", Easers::sine, 1e-9, 3.141592653589793e-09},
    {"sine middle", Easers::sine, 0.5, 1},
    {"sine just before end", Easers::sine, 0.999999, 3.1415926529e-06},
    {"sine end", Easers::sine, 1, 0},
    {"sine past end", Easers::sine, 1.5, 0},
    {"sine4 peak", Easers::sine4, 0.125, 1},
    {"sine4 just before end", Easers::sine4, 0.999999, -1.2566370614467778e-05},
    {"sine4 end", Easers::sine4, 1, 0},
    {"sine4decay first swing", Easers::sine4decay, 0.15, 0.8395350895058671},
    {"sine4decay second swing", Easers::sine4decay, 0.48, -0.5107893703789181},
    {"sine4decay end", Easers::sine4decay, 1, 0},
    // Elastic: exact at both ends, continuous next to them.
    {"elastic zero", Easers::elastic, 0, 0},
    {"elastic near zero", Easers::elastic, 1e-9, 6.931471951965307e-09},
    {"elastic crossing", Easers::elastic, 0.075, 1},
    {"elastic overshoot", Easers::elastic, 0.1, 1.25},
    {"elastic middle", Easers::elastic, 0.5, 1.015625},
    {"elastic near one", Easers::elastic, 0.999999, 1.0004882669214052},
    {"elastic one", Easers::elastic, 1, 1},
    // Bounce: each arc touches 1 at its break point and bottoms out between.
    {"bounce first arc", Easers::bounce, 0.2, 0.3025},
    {"bounce below 4/11", Easers::bounce, 0.36363636363636, 0.99999999999995},
    {"bounce at 4/11", Easers::bounce, 0.36363636363636365, 1},
    {"bounce floor of second arc", Easers::bounce, 0.5454545454545454, 0.75},
    {"bounce at 8/11", Easers::bounce, 0.7272727272727273, 1},
    {"bounce floor of third arc", Easers::bounce, 0.8181818181818182, 0.9375},
    {"bounce at 10/11", Easers::bounce, 0.9090909090909091, 1},
    {"bounce floor of last arc", Easers::bounce, 0.9545454545454546, 0.984375},
    {"bounce just before one", Easers::bounce, 0.9999999, 0.99999993125},
    {"bounce one", Easers::bounce, 1, 1},
    {"bounce past one", Easers::bounce, 2, 1},
};

}  // namespace

// The tolerance is absolute. It is still tight enough for the smallest expected values: sine at
// 1e-9 must give about 3.14e-9, so a result of 0 would miss by more than 1e-9 and fail.
TEST(Easers, TableOfValues) {
    for (const Case& c : cases) {
        EXPECT_NEAR(c.easer(c.f), c.expected, 1e-9) << c.name << " at " << c.f;
    }
}
