#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vesktest
{

// A host's transport that plays or stands as the test says.
struct Transport : juce::AudioPlayHead
{
    explicit Transport (bool playingAtFirst) : playing (playingAtFirst) {}

    bool playing;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

} // namespace vesktest
