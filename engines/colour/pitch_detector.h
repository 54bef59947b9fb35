#pragma once

// The pitch detector that pitch correction and harmony share: normalised
// autocorrelation of a decimated mono signal, run in bursts on a ring of its most
// recent samples. The engine feeds the ring; this is the analysis of one burst.
namespace vesksuite::pitchblocks
{

// The ring holds this many decimated samples; a burst correlates the newest
// `detectWindow` of them with the same span up to `maximumLag` samples earlier.
constexpr int detectLength = 1024;
constexpr int detectWindow = 512;
constexpr int detectHop = 128; // decimated samples between two bursts
constexpr int maximumLag = 400;

// The decimation that brings a rate down to about 8 kHz for the detector.
int detectorDecimation (double sampleRate) noexcept;

// The frequency in Hz of the signal in `ring` (detectLength samples at
// `decimatedRate`, the newest one just before index `write`), or 0 when it has no
// clear period: too quiet, a correlation peak too weak, or a rate too low for the
// 65 Hz to 1000 Hz range. The period is refined between whole lags, so a steady
// tone comes out within a cent even where its period is a fraction of a lag.
float detectFrequency (const float* ring, int write, double decimatedRate) noexcept;

} // namespace vesksuite::pitchblocks
