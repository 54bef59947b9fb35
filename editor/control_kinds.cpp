#include "editor/control_kinds.h"

namespace veskplugin
{

namespace
{
// Runs of parameter positions shown as faders: gain bands, drawbars, thresholds.
struct FaderRun
{
    int productId, first, last;
};

constexpr FaderRun faderRuns[] {
    { 6, 0, 1 },
    { 9, 0, 0 },
    { 9, 3, 3 },
    { 10, 2, 4 },
    { 15, 0, 5 },
    { 16, 0, 12 },
    { 17, 0, 3 },
    { 60, 5, 13 },
    { 61, 7, 12 },
};
} // namespace

bool usesFader (int productId, int position)
{
    for (const auto& run : faderRuns)
        if (run.productId == productId && position >= run.first && position <= run.last)
            return true;
    return false;
}

} // namespace veskplugin
