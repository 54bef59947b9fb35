#include "time_engine.h"

namespace vesksuite
{

// Modulation and stereo effects (41 to 47). Until their routines are written the
// input passes on as the wet signal; the through-zero flanger already delays both
// paths by its reported latency, so what the host is told matches what it hears.
timeblocks::StereoFrame TimeEngine::processModulation (const float*, StereoFrame in, StereoFrame& dry)
{
    if (productId == 42)
    {
        const double compensation = latencySamples;
        dry = { longLines[0].read (compensation), longLines[1].read (compensation) };
        longLines[0].write (in.left);
        longLines[1].write (in.right);
        return dry;
    }
    return in;
}

} // namespace vesksuite
