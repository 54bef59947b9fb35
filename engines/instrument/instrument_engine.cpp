#include "instrument_engine.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{

InstrumentEngine::InstrumentEngine (int id)
    : productId (id), descriptor (describeInstrumentProduct (id))
{
}

void InstrumentEngine::prepare (double rate)
{
    sampleRate = std::isfinite (rate) ? std::clamp (rate, 8000.0, 384000.0) : 48000.0;
    reset();
}

void InstrumentEngine::process (float& left, float& right, const float*)
{
    left = 0.0f;
    right = 0.0f;
}

void InstrumentEngine::noteOn (int, float) {}
void InstrumentEngine::noteOff (int) {}
void InstrumentEngine::reset() { bendSemitones = 0.0f; }
void InstrumentEngine::pitchBend (float semitones) { bendSemitones = semitones; }

} // namespace vesksuite
