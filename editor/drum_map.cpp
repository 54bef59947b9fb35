#include "editor/drum_map.h"

#include "engines/instrument/instrument_engine.h"

#include <iterator>

namespace veskplugin
{

namespace
{
// By the kit's drum kinds.
constexpr const char* kindNames[] { "KICK", "SNARE", "HAT", "OPEN HAT", "CLAP", "TOM", "CYMBAL", "BELL" };
constexpr int tomKind = 5;
constexpr const char* tomNames[] { "TOM 1", "TOM 2", "TOM 3", "TOM 4", "TOM 5", "TOM 6", "TOM 7", "TOM 8" };
} // namespace

const char* drumNameOf (int note) noexcept
{
    const int kind = vesksuite::InstrumentEngine::drumKindFor (note);
    if (kind < 0 || kind >= (int) std::size (kindNames))
        return nullptr;
    if (kind != tomKind)
        return kindNames[kind];
    // The toms' pitch follows their note: numbered from the lowest up.
    int below = 0;
    for (int n = lowestDrumNote; n < note; ++n)
        below += vesksuite::InstrumentEngine::drumKindFor (n) == tomKind ? 1 : 0;
    return tomNames[below < (int) std::size (tomNames) ? below : (int) std::size (tomNames) - 1];
}

} // namespace veskplugin
