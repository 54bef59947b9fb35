#include "audio_thread_watch.h"

// The sanitizer builds keep the sanitizers' own allocator and locks: nothing is counted.
namespace audiothreadwatch
{
bool available() noexcept { return false; }
void start() noexcept {}
Counts stop() noexcept { return {}; }
} // namespace audiothreadwatch
