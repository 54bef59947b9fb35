#include "instrument_engine.h"

#include "engines/maths/maths.h"

#include <algorithm>

// How notes end besides their own release: a voice that is stolen or restarted, and
// every voice at all-notes-off, all-sound-off and the host's reset. None of them
// stops a voice dead, which would click.
namespace vesksuite
{

// The first free fading slot from `first` to `last` - 1, else the one among them
// that has faded furthest.
int InstrumentEngine::fadingSlot (int first, int last) const noexcept
{
    int slot = first;
    for (int i = first; i < last; ++i)
    {
        if (fading[i].note < 0)
            return i;
        if (fadingGain[i] < fadingGain[slot])
            slot = i;
    }
    return slot;
}

// Steals fade in the first half of the slots, a pool's worth; the voices that
// all-sound-off silences go to the second half, or to any slot free.
int InstrumentEngine::fadeOut (int index, bool silencing)
{
    const auto& v = voices[index];
    if (v.note < 0)
        return -1;
    int slot = fadingSlot (0, voiceCount);
    if (silencing)
    {
        slot = fadingSlot (voiceCount, fadingSlots);
        if (fading[slot].note >= 0)
            slot = fadingSlot (0, fadingSlots);
    }
    fading[slot] = v;
    fadingInUse = std::max (fadingInUse, slot + 1);
    fadingMemos[slot] = memos[index];
    fadingGain[slot] = 1.0f;
    silenceFrame[slot] = silencing ? 0 : -1;
    silenceFrom[slot] = 1.0f;
    return slot;
}

// The gain of a fading slot for this frame.
float InstrumentEngine::stepFade (int slot) noexcept
{
    if (silenceFrame[slot] < 0)
        return fadingGain[slot] = (float) (fadingGain[slot] * fadeCoefficient);
    const int k = ++silenceFrame[slot];
    const double fall = k >= silenceFrames ? 0.0 : 0.5 + 0.5 * maths::cosCycles (0.5 * k / silenceFrames);
    return fadingGain[slot] = (float) (silenceFrom[slot] * fall);
}

void InstrumentEngine::allNotesOff()
{
    if (productId == 61)
        return;
    if (monophonic())
    {
        // Released where it stands: handing it from note to note as the held keys
        // go up one by one would glide the release.
        std::fill (std::begin (noteStamps), std::end (noteStamps), 0u);
        auto& v = voices[0];
        if (v.note >= 0 && v.gate)
        {
            v.gate = false;
            v.stage = 4;
        }
        return;
    }
    for (auto& v : voices)
    {
        if (v.note >= 0 && v.gate)
        {
            v.gate = false;
            v.stage = 4;
        }
    }
}

void InstrumentEngine::allSoundOff()
{
    // The steals still fading go on falling from where they are, but as fast as
    // the rest.
    for (int i = 0; i < fadingSlots; ++i)
    {
        if (fading[i].note >= 0 && silenceFrame[i] < 0)
        {
            silenceFrom[i] = fadingGain[i];
            silenceFrame[i] = 0;
        }
    }
    for (int i = 0; i < voiceCount; ++i)
    {
        fadeOut (i, true);
        freeVoice (voices[i]);
        memos[i] = {};
    }

    // As after reset; the output filter runs on, as the fading voices feed it.
    std::fill (std::begin (noteStamps), std::end (noteStamps), 0u);
    std::fill (std::begin (noteVelocities), std::end (noteVelocities), 0.0f);
    ageCounter = 0;
}

} // namespace vesksuite
