#include "dynamics_engine.h"

// Placeholders for the routines of ids 10 to 20 (multiband and dynamic
// equaliser, static equalisers, ladder and formant filters): until their own
// definitions land, each passes the audio through and reduces nothing. Delete a
// placeholder here when its routine is defined in the file of its family.
namespace vesksuite
{

#define VESK_PENDING_ROUTINE(name)                                 \
    DynamicsEngine::Wet DynamicsEngine::name (const Frame& in)     \
    {                                                              \
        return { in.left, in.right, 1.0f, 0.0f };                  \
    }

VESK_PENDING_ROUTINE (processThreeBandCompressor)
VESK_PENDING_ROUTINE (processDynamicEqualiser)
VESK_PENDING_ROUTINE (processPassiveEqualiser)
VESK_PENDING_ROUTINE (processConsoleEqualiser)
VESK_PENDING_ROUTINE (processHighShelf)
VESK_PENDING_ROUTINE (processBassLift)
VESK_PENDING_ROUTINE (processSixBandEqualiser)
VESK_PENDING_ROUTINE (processGraphicEqualiser)
VESK_PENDING_ROUTINE (processMidSideEqualiser)
VESK_PENDING_ROUTINE (processLadderFilter)
VESK_PENDING_ROUTINE (processFormantFilter)

#undef VESK_PENDING_ROUTINE

} // namespace vesksuite
