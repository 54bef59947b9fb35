#pragma once

#include "engines/maths/maths.h"

#include <limits>

// Recursions that stand in for a library call per frame where its input moves by
// a steady step: a decay exp (-t / x) as a product, a sine of a steadily turning
// phase as a rotation. Each starts afresh from the direct value when its inputs do
// not follow on (a new note, a moved parameter, a changed step) and every
// reseedFrames frames, so that the rounding a recursion gathers stays near 1e-13
// of full scale over a voice's whole life, however long.
namespace vesksuite::recursion
{

constexpr int reseedFrames = 1024;

// exp (-t / x) for a time t that grows by dt per call.
class Decay
{
public:
    double operator() (double t, double x, double dt) noexcept
    {
        if (t == nextTime && x == constant && --framesLeft > 0)
            value *= factor;
        else
            restart (t, x, dt);
        nextTime = t + dt;
        return value;
    }

private:
    void restart (double t, double x, double dt) noexcept
    {
        constant = x;
        value = maths::exp (-t / x);
        factor = maths::exp (-dt / x);
        framesLeft = reseedFrames;
    }

    double nextTime = std::numeric_limits<double>::quiet_NaN();
    double constant = 0.0, value = 0.0, factor = 0.0;
    int framesLeft = 0;
};

// sin (2 pi phase) for a phase in [0, 1) that moves on by step (below 1) per call
// and wraps: phase + step, less 1 from 1 on.
class Sine
{
public:
    double operator() (double phase, double step) noexcept
    {
        if (phase == nextPhase && step == turn && --framesLeft > 0)
        {
            const double c = cosine, s = sine;
            cosine = c * turnCosine - s * turnSine;
            sine = s * turnCosine + c * turnSine;
        }
        else
        {
            restart (phase, step);
        }
        const double next = phase + step;
        nextPhase = next >= 1.0 ? next - 1.0 : next;
        return sine;
    }

private:
    void restart (double phase, double step) noexcept
    {
        cosine = maths::cosCycles (phase);
        sine = maths::sinCycles (phase);
        if (step != turn)
        {
            turn = step;
            turnCosine = maths::cosCycles (step);
            turnSine = maths::sinCycles (step);
        }
        framesLeft = reseedFrames;
    }

    double nextPhase = std::numeric_limits<double>::quiet_NaN();
    double turn = std::numeric_limits<double>::quiet_NaN();
    double cosine = 1.0, sine = 0.0, turnCosine = 1.0, turnSine = 0.0;
    int framesLeft = 0;
};

} // namespace vesksuite::recursion
