/*
 * In AVX2 builds, detects processor support during dynamic initialisation; static initialisers
 * running earlier read false.
 */
#include "wide_lanes.h"

namespace vesksuite::colourblocks
{

#if VESK_VECTOR_AVX2
const bool wideLanes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#endif

} // namespace vesksuite::colourblocks
