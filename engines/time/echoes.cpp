#include "time_engine.h"

namespace vesksuite
{

// Echoes (36 to 39): until their routines are written, the input passes on as the wet signal.
timeblocks::StereoFrame TimeEngine::processEcho (const float*, StereoFrame in)
{
    return in;
}

} // namespace vesksuite
