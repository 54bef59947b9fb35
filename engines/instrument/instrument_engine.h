#pragma once

#include "catalog/product_descriptor.h"

namespace vesksuite
{

// Engine of the MIDI-played products, ids 55 to 62. Until its voices arrive it
// renders silence and accepts note events without sounding them.
class InstrumentEngine
{
public:
    explicit InstrumentEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    int latency() const { return 0; }
    void noteOn (int note, float velocity);
    void noteOff (int note);
    void reset();
    void pitchBend (float semitones);

    const ProductDescriptor& getDescriptor() const { return descriptor; }

private:
    int productId;
    ProductDescriptor descriptor;
    double sampleRate = 48000.0;
    float bendSemitones = 0.0f;
};

} // namespace vesksuite
