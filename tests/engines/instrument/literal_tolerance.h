#pragma once

namespace vesktest
{
// How far an instrument's output may stray from the literal form of its voices,
// absolute, for signals up to full scale. The engine runs on its own maths and on
// recursions where the literal form calls the C library; its rounding differs.
constexpr float instrumentLiteralTolerance = 5e-6f;
} // namespace vesktest
