/*
 * Gathers the audio, sample rate and stored state of a run, stopping at the first file that cannot
 * be read.
 */
#include "vesk-render/render_inputs.h"

#include "vesk-render/audio_files.h"
#include "vesk-render/state_file.h"

namespace veskhost
{

std::optional<RenderInputs> readRenderInputs (const RenderOptions& options, const juce::File& audioFile,
                                              juce::String& error)
{
    RenderInputs inputs;
    // 48000 remains only when neither --rate nor an audio file is given: a 44100 Hz file alone
    // makes the run 44100, while --rate 96000 overrides it.
    inputs.rate = options.sampleRate.value_or (48000.0);
    if (audioFile != juce::File())
    {
        double fileRate = 0.0;
        inputs.audio = readAudioFile (audioFile, options.sampleRate, fileRate, error);
        if (! inputs.audio)
            return std::nullopt;
        if (! options.sampleRate)
            inputs.rate = fileRate;
    }
    if (options.stateIn != juce::File())
    {
        auto state = readStateFile (options.stateIn, error);
        if (! state)
            return std::nullopt;
        inputs.state = std::move (*state);
    }
    return inputs;
}

} // namespace veskhost
