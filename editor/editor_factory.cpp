#include "plugin/processor.h"

namespace veskplugin
{

juce::AudioProcessorEditor* createEditorFor (Processor& processor)
{
    return new juce::GenericAudioProcessorEditor (processor);
}

} // namespace veskplugin
