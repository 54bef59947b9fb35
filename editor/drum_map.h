#pragma once

namespace veskplugin
{

// The drum kit's notes as a player reads them: what each key plays. Notes the kit
// ignores have no name.
const char* drumNameOf (int note) noexcept;

// The kit's lowest and highest sounding notes.
constexpr int lowestDrumNote = 35;
constexpr int highestDrumNote = 59;

// The pads of the display: one per drum, each playing the note a drummer reaches
// for first.
struct DrumPad
{
    const char* name;
    int note;
};
constexpr DrumPad drumPads[] {
    { "KICK", 36 }, { "SNARE", 38 }, { "CLAP", 39 }, { "TOM", 45 },
    { "CLOSED HAT", 42 }, { "OPEN HAT", 46 }, { "CYMBAL", 49 }, { "BELL", 56 },
};

} // namespace veskplugin
