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

// sin (2 pi phase) of up to maxCount oscillators of one voice, each turning by its
// own steady step per frame: a rotation each. It is called once per frame at the
// voice's time t, which moves on by dt, and the caller moves the phases on by the
// steps itself; while both hold (and the steps stay), the phases are the ones the
// rotations have reached, so no phase is compared. It starts afresh from the
// phases when a frame is missed or a step changes, and every reseedFrames frames.
template <int maxCount>
class SineBank
{
public:
    SineBank() noexcept
    {
        for (auto& x : turn)
            x = std::numeric_limits<double>::quiet_NaN();
    }

    // out[i] = sin (2 pi phase[i]) for i below count.
    void operator() (double t, double dt, const double* phase, const double* step, int count, double* out) noexcept
    {
        bool follows = t == nextTime && count == used && --framesLeft > 0;
        for (int i = 0; i < count; ++i)
            follows = follows && step[i] == turn[i];
        if (follows)
        {
            for (int i = 0; i < count; ++i)
            {
                const double c = cosine[i], s = sine[i];
                cosine[i] = c * turnCosine[i] - s * turnSine[i];
                sine[i] = s * turnCosine[i] + c * turnSine[i];
            }
        }
        else
        {
            restart (phase, step, count);
        }
        nextTime = t + dt;
        for (int i = 0; i < count; ++i)
            out[i] = sine[i];
    }

private:
    void restart (const double* phase, const double* step, int count) noexcept
    {
        used = count;
        for (int i = 0; i < count; ++i)
        {
            cosine[i] = maths::cosCycles (phase[i]);
            sine[i] = maths::sinCycles (phase[i]);
            if (step[i] != turn[i])
            {
                turn[i] = step[i];
                turnCosine[i] = maths::cosCycles (step[i]);
                turnSine[i] = maths::sinCycles (step[i]);
            }
        }
        framesLeft = reseedFrames;
    }

    double nextTime = std::numeric_limits<double>::quiet_NaN();
    int used = 0, framesLeft = 0;
    double cosine[maxCount] {}, sine[maxCount] {};
    double turn[maxCount], turnCosine[maxCount] {}, turnSine[maxCount] {};
};

} // namespace vesksuite::recursion
