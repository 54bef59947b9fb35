#pragma once

#include "plugin/engine.h"

#include <string>
#include <vector>

namespace vesktest
{

// An engine that records what the processor asks of it. Its audio behaviour is
// chosen per test: pass the input through, output a constant, or output NaN.
struct RecordingEngine : veskplugin::Engine
{
    enum class Output { passThrough, constant, notANumber, infinity };

    int latencySamples = 0;
    Output output = Output::passThrough;
    float constant = 0.0f;
    std::vector<std::string> calls;   // MIDI-side calls in order: "on 60 0.5", "off 60", "reset", "all notes off", "bend -2"
    std::vector<float> lastValues;    // the value array of the most recent process call
    int processCalls = 0;
    int parameterCount = 0;
    double preparedRate = 0.0;
    std::vector<float> impulse;

    explicit RecordingEngine (int count = 0) : parameterCount (count) {}

    void prepare (double rate) override { preparedRate = rate; }
    void process (float& l, float& r, const float* values) override
    {
        ++processCalls;
        lastValues.assign (values, values + parameterCount);
        switch (output)
        {
            case Output::passThrough: break;
            case Output::constant: l = r = constant; break;
            case Output::notANumber: l = r = std::numeric_limits<float>::quiet_NaN(); break;
            case Output::infinity: l = std::numeric_limits<float>::infinity(); r = -l; break;
        }
    }
    float bandValue (int band) override { return (float) band + 0.5f; }
    int latency() override { return latencySamples; }
    float gainReduction() override { return -3.0f; }
    void noteOn (int note, float velocity) override { calls.push_back ("on " + std::to_string (note) + " " + std::to_string (velocity)); }
    void noteOff (int note) override { calls.push_back ("off " + std::to_string (note)); }
    void reset() override { calls.push_back ("reset"); }
    void allNotesOff() override { calls.push_back ("all notes off"); }
    void allSoundOff() override { calls.push_back ("all sound off"); }
    void restartModulators() override { calls.push_back ("restart modulators"); }
    void pitchBend (float semitones) override { calls.push_back ("bend " + std::to_string (semitones)); }
    void setImpulseResponse (const std::vector<float>& samples) override { impulse = samples; }
};

} // namespace vesktest
