#include "colour_engine.h"

namespace vesksuite
{

// PASS-THROUGH STAND-IN for pitch correction and harmony (ids 50 and 51), until
// their routines arrive: this file is replaced as a whole by theirs. It keeps the
// products' latency honest: the input goes through the pitch lines and comes out
// trunc(0.03 fs) samples later, as wet and as dry.
colourblocks::StereoFrame ColourEngine::processPitch (const float*, StereoFrame in, StereoFrame& dry)
{
    pitchLines[0][pitchWrite] = in.left;
    pitchLines[1][pitchWrite] = in.right;
    dry.left = colourblocks::readDelay (pitchLines[0], pitchWrite, latencySamples);
    dry.right = colourblocks::readDelay (pitchLines[1], pitchWrite, latencySamples);
    pitchWrite = (pitchWrite + 1) % pitchLines[0].size();
    return dry;
}

} // namespace vesksuite
