#include "time_engine.h"

namespace vesksuite
{

// Reverbs (31 to 35 and 40): until their routines are written, the input passes on as the wet signal.
timeblocks::StereoFrame TimeEngine::processReverb (const float*, StereoFrame in)
{
    return in;
}

} // namespace vesksuite
