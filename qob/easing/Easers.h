#pragma once
// The easing functions of tweens: each maps the fraction f of a pass
// (0 < f <= 1 as tweens call them) to a progress value; the property is
// set to start + (end - start) * value.
//
// sine, sine4 and sine4decay begin and end at the start value and swing out
// in between (wobbles and pulses); elastic overshoots and settles; bounce
// ends with three rebounds.

namespace qob {

class Easers {
public:
    Easers() = delete;

    static double linear(double f);
    static double accel(double f);
    static double deccel(double f);
    static double accelDeccel(double f);
    static double sine(double f);
    static double sine4(double f);
    // Three half-waves under a linear decay.
    static double sine4decay(double f);
    static double elastic(double f);
    static double bounce(double f);
};

}  // namespace qob
