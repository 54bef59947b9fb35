#pragma once

#include "engines/vector_paths.h"

namespace vesksuite::colourblocks
{

// Whether this processor runs the engine's eight-lane forms (AVX2) beside the
// baseline ones: asked once as the program starts, never on the audio thread.
// Each eight-lane form gives its scalar twin's bits, so the answer changes only
// the speed.
#if VESK_VECTOR_AVX2
extern const bool wideLanes;
#else
constexpr bool wideLanes = false;
#endif

} // namespace vesksuite::colourblocks
