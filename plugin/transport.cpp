#include "plugin/processor.h"

// What the processor does when the host's transport moves or the host switches to
// offline rendering.
namespace veskplugin
{

// Hosts send all-notes-off when their transport stops, but not all of them do:
// the stop itself ends the notes too, before the block's own events. A start
// from a stopped transport, like a switch to offline rendering, restarts the
// modulators, so that a render does not depend on how long the host ran before.
void Processor::followTransport()
{
    bool restart = modulatorRestartDue.exchange (false);
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const bool playing = position->getIsPlaying();
            if (transportPlaying && ! playing && vesksuite::isInstrumentProduct (productId))
                releaseAllNotes();
            restart = restart || (playing && ! transportPlaying);
            transportPlaying = playing;
        }
    }
    if (restart)
        engine->restartModulators();
}

void Processor::setNonRealtime (bool offline) noexcept
{
    if (offline && ! isNonRealtime())
        modulatorRestartDue.store (true);
    juce::AudioProcessor::setNonRealtime (offline);
}

} // namespace veskplugin
