#pragma once

#include "plugin/processor.h"

#include <algorithm>
#include <vector>

// Driving a processor as a host does: parameters set through their normalised
// range, audio in blocks of a chosen size.
namespace vesktest
{

// Sets a parameter to a plain value the way a host hands it over.
inline void setPlain (veskplugin::Processor& processor, const char* id, float value)
{
    auto* parameter = processor.parameterTree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Runs `count` samples of `inputAt (sample, channel)` from sample `start` through
// the processor in blocks of `block`; returns the left output.
template <typename Input>
std::vector<float> runInBlocks (veskplugin::Processor& processor, int start, int count, int block, int channels,
                                Input inputAt)
{
    std::vector<float> out;
    for (int pos = 0; pos < count; pos += block)
    {
        const int length = std::min (block, count - pos);
        juce::AudioBuffer<float> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, inputAt (start + pos + i, c));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int i = 0; i < length; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

} // namespace vesktest
