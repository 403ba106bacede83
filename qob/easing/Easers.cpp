/*
 * Computes the progress curves in closed form, without state, and returns fixed end values where a
 * formula would stop slightly beside them.
 */
#include "qob/easing/Easers.h"

#include <cmath>

namespace qob {

namespace {
constexpr double PI = 3.141592653589793;
}

double Easers::linear(double f) { return f; }

double Easers::accel(double f) { return f * f; }

double Easers::deccel(double f) { return f * (2 - f); }

double Easers::accelDeccel(double f) {
    // Two parabolas meet at 0.5 with the same slope: f = 0.25 gives 0.125 and f = 0.75 gives
    // 0.875.
    if (f < 0.5) return 2 * f * f;
    double g = f - 0.5;
    return 0.5 + g * (2 - 2 * g);
}

double Easers::sine(double f) { return f < 1 ? std::sin(PI * f) : 0; }

double Easers::sine4(double f) { return f < 1 ? std::sin(4 * PI * f) : 0; }

double Easers::sine4decay(double f) { return f < 1 ? std::sin(3 * PI * f) * (1 - f) : 0; }

double Easers::elastic(double f) {
    if (f == 0) return 0;
    // The formula leaves about 1.0005 here, so the end value is set exactly.
    if (f == 1) return 1;
    return std::pow(2.0, -10 * f) * std::sin((f - 0.075) * (2 * PI) / 0.3) + 1;
}

double Easers::bounce(double f) {
    constexpr double k = 7.5625;
    // The pieces join at height 1: at f = 8/11, g is 2/11 and k * g * g is 0.25, which makes 1
    // with the 0.75.
    if (f < 0.36363636363636365) return k * f * f;
    if (f < 0.7272727272727273) {
        double g = f - 0.5454545454545454;
        return k * g * g + 0.75;
    }
    if (f < 0.9090909090909091) {
        double g = f - 0.8181818181818182;
        return k * g * g + 0.9375;
    }
    if (f < 1) {
        double g = f - 0.9545454545454546;
        return k * g * g + 0.984375;
    }
    return 1;
}

}  // namespace qob
