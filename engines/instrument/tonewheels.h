#pragma once

#include <cstdint>

namespace vesksuite
{

// The organ's 176 tonewheels, one per table note, shared by every key, so that two
// keys that read a wheel hear it in the same phase. A wheel's phase runs on by its
// step per frame whether or not it is heard. The wheels heard are turned on as a
// rotation of their (cos, sin) per frame instead of a sine each; a rotation starts
// from the wheel's phase when the set heard changes and every reseedFrames frames,
// so its rounding never grows past about 1e-13.
class Tonewheels
{
public:
    static constexpr int count = 176;
    static constexpr int reseedFrames = 1024;

    // Phases 0, at the given table frequencies and rate, unbent.
    void prepare (const double* noteFrequency, double sampleRate);
    // The frequencies times 2^(semitones / 12); a wheel at 0.45 of the rate or
    // above stays silent.
    void bend (double semitones);
    // The wheels to be heard from this frame on (a flag per wheel).
    void hear (const bool* heard);
    // Every phase back to 0, as prepare leaves them; the wheels heard stay heard.
    void restart() noexcept;
    // Writes sin (2 pi phase) of every wheel heard to `values` (0 for a silent one),
    // then moves every phase on by one frame.
    void step (float* values) noexcept;

private:
    void rebase() noexcept;
    void seedHeard();

    double sampleRate = 48000.0;
    const double* frequency = nullptr;
    double bentBy = 0.0;
    // Each wheel's phase framesSinceBase frames ago, its step and whether it sounds.
    double basePhase[count] {};
    double phaseStep[count] {};
    bool audible[count] {};
    std::int64_t framesSinceBase = 0;

    // The wheels heard, in one list, and their rotations side by side.
    int heardWheel[count] {};
    int heardCount = 0;
    bool heardFlag[count] {};
    double cosine[count] {}, sine[count] {}, turnCosine[count] {}, turnSine[count] {};
    float gain[count] {}; // 1 for an audible wheel, 0 for a silent one
    int framesLeft = 0;
};

} // namespace vesksuite
