#include "instrument_engine.h"

#include "engines/maths/maths.h"

#include <cmath>

namespace vesksuite
{

// The tremolo, the scan and the rotary all swing with the one LFO: its sine is
// taken once per frame, whatever the number of voices.
float InstrumentEngine::lfoSine() noexcept
{
    if (lfoPhase != played.lfoPhase)
    {
        played.lfoPhase = lfoPhase;
        played.lfoSine = static_cast<float> (maths::sinCycles (lfoPhase));
    }
    return played.lfoSine;
}

} // namespace vesksuite
