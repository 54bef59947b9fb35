#include "plugin/processor.h"

// The ways every note ends at once: MIDI all-notes-off and a stop of the host's
// transport release the notes as their note-offs would; all-sound-off and the
// host's reset fade every voice out (audio_cycle.cpp); the transport's stop
// is followed in transport.cpp.
namespace veskplugin
{

void Processor::releaseAllNotes()
{
    // The pedal holds what it holds: under it the keys go up, the notes sound on
    // until it lifts.
    for (std::size_t note = 0; note < noteHeld.size(); ++note)
    {
        if (noteHeld[note] && sustainPedal)
            noteSustained[note] = true;
        noteHeld[note] = false;
    }
    if (! sustainPedal)
        engine->allNotesOff();
}

} // namespace veskplugin
