#include "instrument_engine.h"

namespace vesksuite
{

// PLACEHOLDER until the tine piano (id 59) and the tonewheel organ (id 60) land:
// silence. The organ reads the shared wheels in tonewheelValue, which the frame
// fills before the voices.
VoiceOutput InstrumentEngine::renderTinePianoVoice (Voice&, VoiceMemo&, const float*, double)
{
    return {};
}

VoiceOutput InstrumentEngine::renderOrganVoice (Voice&, VoiceMemo&, const float*, double)
{
    return {};
}

} // namespace vesksuite
