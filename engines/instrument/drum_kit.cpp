#include "instrument_engine.h"

namespace vesksuite
{

// PLACEHOLDER until the drum kit of id 61 lands: every drum is silent and ends at
// once.
float InstrumentEngine::renderDrumVoice (Voice& v, const float*)
{
    freeVoice (v);
    return 0.0f;
}

} // namespace vesksuite
