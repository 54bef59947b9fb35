#pragma once

namespace vesksuite
{

// One step of the processor's one-pole parameter smoothing, shared with the engines
// that smooth inside their block process. In single precision the step toward the
// target eventually rounds away to nothing and the value would stall just short
// of it (a mix of 1 stuck at 0.99998 leaks the dry signal at -93 dB); once a step
// no longer moves the value, it lands on the target.
inline float smoothToward (float current, float target, float coefficient) noexcept
{
    const float next = current + (target - current) * coefficient;
    return next == current ? target : next;
}

// One step for each of `count` values toward its target; whether any of them moved.
// Engines that smooth inside their block process run the rest of a block as one
// stretch once nothing moves.
inline bool smoothEachToward (float* values, const float* targets, int count, float coefficient) noexcept
{
    auto moved = false;
    for (int n = 0; n < count; ++n)
    {
        const auto before = values[n];
        values[n] = smoothToward (values[n], targets[n], coefficient);
        moved = moved || values[n] != before;
    }
    return moved;
}

} // namespace vesksuite
