/*
 * Creates the editor for a processor; the caller owns the returned object.
 */
#include "editor/editor.h"

namespace veskplugin
{

juce::AudioProcessorEditor* createEditorFor (Processor& processor)
{
    return new Editor (processor);
}

} // namespace veskplugin
