#pragma once

// Counts what a thread does that an audio thread must never do: allocate or free
// memory, take a lock, wait on a condition or a semaphore, yield or sleep. The
// program replaces the C library's entry points for them with counting ones, so every
// library in the process (a plug-in too) is counted; only the watched thread is.
namespace audiothreadwatch
{
struct Counts
{
    long allocations = 0; // malloc, calloc, realloc, the aligned forms and free
    long locks = 0;       // mutexes and read-write locks taken, blocking
    long waits = 0;       // condition and semaphore waits, yields and sleeps
};

// False in builds where the counting entry points are not compiled (the sanitizers
// bring their own allocator).
bool available() noexcept;

// Starts counting on the calling thread; stop() ends it and gives the counts.
void start() noexcept;
Counts stop() noexcept;
} // namespace audiothreadwatch
