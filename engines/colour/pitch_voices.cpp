#include "colour_engine.h"

#include "pitch_detector.h"
#include "pitch_scale.h"

#include "engines/maths/maths.h"

#include <cmath>

// Pitch correction (id 50) pulls the detected pitch of a monophonic voice to the
// nearest note of a key and scale; harmony (id 51) adds two voices at intervals
// that keep to the scale. Both hear the pitch through the shared detector and move
// it with the two-grain shifter, whose grains read 10 to 50 ms back: the 30 ms of
// latency sit in the middle, and the dry signal is the input exactly that late.
namespace vesksuite
{

struct PitchVoices
{
    using StereoFrame = colourblocks::StereoFrame;

    enum CorrectionValue { correctionKey, correctionScale, retune, amount };
    enum HarmonyValue { harmonyKey, harmonyScale, interval1, interval2, spread };

    // The detector's input: every `decimation`-th mono sample, with no filter
    // before it; a burst of detection every 128 of them.
    static void listen (ColourEngine& e, StereoFrame in) noexcept
    {
        if (++e.decimationCounter < e.decimation)
            return;
        e.decimationCounter = 0;
        e.detectBuffer[e.detectWrite] = (in.left + in.right) * 0.5f;
        e.detectWrite = (e.detectWrite + 1) % pitchblocks::detectLength;
        if (++e.blockCounter <= pitchblocks::detectHop - 1)
            return;
        e.blockCounter = 0;
        e.detectedFrequency = pitchblocks::detectFrequency (e.detectBuffer, e.detectWrite, e.sampleRate / e.decimation);
        e.pitchState.note = e.detectedFrequency > 0.0f ? 69.0f + 12.0f * maths::log2 (e.detectedFrequency / 440.0f) : 60.0f;
    }

    static float semitoneRatio (float semitones) noexcept { return maths::exp2 (semitones / 12.0f); }

    // Both channels' grains at one phase.
    static StereoFrame grains (const ColourEngine& e, double phase) noexcept
    {
        const auto g = pitchblocks::grainsAt (phase, e.pitchState.shape);
        // Both lines have the same length, so the two grains fall at the same
        // positions on each.
        const auto length = e.pitchLines[0].size();
        const auto a = colourblocks::delayPosition (length, e.pitchWrite, g.delayA);
        const auto b = colourblocks::delayPosition (length, e.pitchWrite, g.delayB);
        const auto read = [&] (const std::vector<float>& line) { return g.mix (colourblocks::readAt (line, a), colourblocks::readAt (line, b)); };
        return { read (e.pitchLines[0]), read (e.pitchLines[1]) };
    }

    static StereoFrame correct (ColourEngine& e, const float* p, StereoFrame plain) noexcept
    {
        auto& state = e.pitchState;
        auto ratio = 1.0f;
        if (e.detectedFrequency > 0.0f)
        {
            if (state.correctionMemo.changed ({ state.note, p[correctionKey], p[correctionScale], p[amount] }))
            {
                const auto target = pitchblocks::nearestScaleNote (state.note, static_cast<int> (std::round (p[correctionKey])),
                                                                   static_cast<int> (std::round (p[correctionScale])));
                state.correctionTarget = semitoneRatio ((static_cast<float> (target) - state.note) * p[amount]);
            }
            ratio = state.correctionTarget;
        }
        if (state.retuneMemo.changed ({ p[retune] }))
            state.retuneGlide = static_cast<float> (1.0 - maths::exp (-1.0 / (p[retune] * 0.001 * e.sampleRate)));

        e.correctionRatio += (ratio - e.correctionRatio) * state.retuneGlide;
        pitchblocks::advanceGrainPhase (e.grainPhase, e.correctionRatio, state.shape.length);

        // In tune, the plain input sounds; the change between the two glides.
        const auto plainWeight = state.plainFade.next (std::fabs (e.correctionRatio - 1.0f) < 1.0e-4f);
        if (plainWeight == 1.0f)
            return plain;
        const auto shifted = grains (e, e.grainPhase);
        if (plainWeight == 0.0f)
            return shifted;
        return { shifted.left * (1.0f - plainWeight) + plain.left * plainWeight,
                 shifted.right * (1.0f - plainWeight) + plain.right * plainWeight };
    }

    static StereoFrame harmonise (ColourEngine& e, const float* p) noexcept
    {
        auto& state = e.pitchState;
        // Without a detected pitch the note is 60, so the voices keep their
        // intervals as measured from middle C in the key and scale.
        if (state.voiceMemo.changed ({ state.note, p[harmonyKey], p[harmonyScale], p[interval1], p[interval2] }))
        {
            const auto key = static_cast<int> (std::round (p[harmonyKey]));
            const auto scale = static_cast<int> (std::round (p[harmonyScale]));
            for (int i = 0; i < 2; ++i)
            {
                const auto target = pitchblocks::nearestScaleNote (state.note + p[interval1 + i], key, scale);
                state.voiceTargets[i] = semitoneRatio (static_cast<float> (target) - state.note);
            }
        }

        StereoFrame voices[2];
        for (int i = 0; i < 2; ++i)
        {
            e.voiceRatios[i] += (state.voiceTargets[i] - e.voiceRatios[i]) * state.voiceGlide;
            pitchblocks::advanceGrainPhase (e.voicePhases[i], e.voiceRatios[i], state.shape.length);
            voices[i] = grains (e, e.voicePhases[i]);
        }

        // Voice 1 leads on the left, voice 2 on the right; "spread" 0 puts both in both.
        const auto across = 1.0f - p[spread];
        return { 0.6f * (voices[0].left * 1.0f + voices[1].left * across),
                 0.6f * (voices[0].right * across + voices[1].right * 1.0f) };
    }
};

colourblocks::StereoFrame ColourEngine::processPitch (const float* p, StereoFrame in, StereoFrame& dry)
{
    PitchVoices::listen (*this, in);
    pitchLines[0][pitchWrite] = in.left;
    pitchLines[1][pitchWrite] = in.right;
    const auto late = colourblocks::delayPosition (pitchLines[0].size(), pitchWrite, latencySamples);
    dry = { colourblocks::readAt (pitchLines[0], late), colourblocks::readAt (pitchLines[1], late) };
    const auto wet = productId == 50 ? PitchVoices::correct (*this, p, dry) : PitchVoices::harmonise (*this, p);
    pitchWrite = colourblocks::advance (pitchWrite, pitchLines[0].size());
    return wet;
}

void ColourEngine::pitchStretch (float* left, float* right, int count, const float* p)
{
    runStretch (left, right, count, p, [&] (StereoFrame in, StereoFrame& dry) { return processPitch (p, in, dry); });
}

} // namespace vesksuite
