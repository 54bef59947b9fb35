#include "instrument_engine.h"

namespace vesksuite
{

// PLACEHOLDER until the spectral wavetable voice of id 58 lands: no tables, silence.
void InstrumentEngine::buildWavetables() {}

VoiceOutput InstrumentEngine::renderWavetableVoice (Voice&, VoiceMemo&, const float*, double)
{
    return {};
}

} // namespace vesksuite
