#pragma once

#include "engines/maths/maths.h"
#include "engines/time/parameter_memo.h"
#include "pitch_shifter.h"

#include <cmath>

// What pitch correction and harmony keep beyond the Colour engine's own fields:
// the grain shape and glide of the rate, the fade to the plain signal, the note
// of the last detection, and the ratios the notes and values lead to, worked out
// again only when those move.
namespace vesksuite::pitchblocks
{

struct PitchState
{
    GrainShape shape { 0.04 * 48000.0, 480.0f };
    PlainFade plainFade;
    float note = 60.0f;     // the detected note; 60 while nothing is detected
    float voiceGlide = 0.0f; // harmony's ratio glide per sample, a 20 ms time constant

    // Pitch correction: the ratio toward the target note (note, key, scale,
    // amount), and the glide per sample of the retune time.
    timeblocks::ParameterMemo<4> correctionMemo;
    float correctionTarget = 1.0f;
    timeblocks::ParameterMemo<1> retuneMemo;
    float retuneGlide = 0.0f;

    // Harmony: both voices' ratios (note, key, scale, both intervals).
    timeblocks::ParameterMemo<5> voiceMemo;
    float voiceTargets[2] { 1.0f, 1.0f };

    void prepare (double sampleRate) noexcept
    {
        shape = GrainShape::at (sampleRate);
        plainFade.prepare (sampleRate);
        note = 60.0f;
        voiceGlide = static_cast<float> (1.0 - maths::exp (-1.0 / (0.02 * sampleRate)));
        correctionMemo.forget();
        retuneMemo.forget();
        voiceMemo.forget();
    }
};

} // namespace vesksuite::pitchblocks
