#pragma once

#include <array>
#include <cstddef>
#include <limits>

namespace vesksuite::timeblocks
{

// Remembers the parameter values that some derived values (delays, gains,
// coefficients) were last worked out from. The processor smooths parameters, so
// for most frames they have not moved and the powers and exponentials behind the
// derived values need not run again; when they are worked out, it is with the
// same expressions, so the output does not change by a single bit.
template <std::size_t Count>
class ParameterMemo
{
public:
    // True when any value differs from the last call (always after `forget`);
    // the caller then recomputes what it derives from them.
    bool changed (const std::array<float, Count>& now) noexcept
    {
        if (now == last)
            return false;
        last = now;
        return true;
    }

    // Forces the next `changed` to report a change (a NaN equals nothing).
    void forget() noexcept { last.fill (std::numeric_limits<float>::quiet_NaN()); }

private:
    std::array<float, Count> last = filledWithNaN();

    static std::array<float, Count> filledWithNaN() noexcept
    {
        std::array<float, Count> values {};
        values.fill (std::numeric_limits<float>::quiet_NaN());
        return values;
    }
};

} // namespace vesksuite::timeblocks
