/*
 * Defines the C library's allocation, locking and waiting functions in the program itself, so that
 * calls to them arrive here, add to a tally and go on to the real function. The allocator is
 * reached through glibc's __libc_ names, the other functions through a dlsym lookup. start clears
 * the tally and switches counting on, and stop switches it off and returns the numbers; both work
 * on thread-local state, so they must be called on the thread that runs the watched code.
 */
#include "audio_thread_watch.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own allocator, under the names it exports beside malloc.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Thread-local, so other threads see their own false flag and the counters need no
// synchronisation.
thread_local bool watching = false;
thread_local audiothreadwatch::Counts counts;

void countAllocation() noexcept
{
    if (watching)
        ++counts.allocations;
}

void countLock() noexcept
{
    if (watching)
        ++counts.locks;
}

void countWait() noexcept
{
    if (watching)
        ++counts.waits;
}

// The next definition of `name` after this program's: the C library's.
template <typename Function>
Function next (const char* name) noexcept
{
    // dlsym may allocate; the allocator entry points above never come here.
    static_assert (sizeof (Function) == sizeof (void*));
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

// Declares the real function as a static local, looked up on the first call and kept. VESK_NEXT
// (sem_wait) takes its pointer type from sem_wait and looks up the string "sem_wait".
#define VESK_NEXT(name) static const auto real = next<decltype (&name)> (#name)
} // namespace

namespace audiothreadwatch
{
bool available() noexcept { return true; }

void start() noexcept
{
    counts = {};
    watching = true;
}

Counts stop() noexcept
{
    watching = false;
    return counts;
}
} // namespace audiothreadwatch

extern "C"
{
void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // Freeing null does nothing, so it is not held against the thread.
    if (p != nullptr)
        countAllocation();
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countAllocation();
    // The alignment must be a power of two and at least a pointer wide: 64 & 63 is 0 and passes,
    // 24 & 23 is 16 and fails. Errors are returned as codes, with the result pointer left alone.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    // A null for a zero-byte request is a valid answer, not a lack of memory.
    if (p == nullptr && size != 0)
        return ENOMEM;
    *result = p;
    return 0;
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    VESK_NEXT (pthread_mutex_lock);
    // Counted on entry, so a lock that is free and taken at once counts like a contended one.
    countLock();
    return real (m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    VESK_NEXT (pthread_rwlock_rdlock);
    countLock();
    return real (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    VESK_NEXT (pthread_rwlock_wrlock);
    countLock();
    return real (l);
}

int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    VESK_NEXT (pthread_cond_wait);
    countWait();
    return real (c, m);
}

int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
    VESK_NEXT (pthread_cond_timedwait);
    countWait();
    return real (c, m, t);
}

int sem_wait (sem_t* s)
{
    VESK_NEXT (sem_wait);
    countWait();
    return real (s);
}

int sem_timedwait (sem_t* s, const struct timespec* t)
{
    VESK_NEXT (sem_timedwait);
    countWait();
    return real (s, t);
}

int sched_yield()
{
    VESK_NEXT (sched_yield);
    countWait();
    return real();
}

int nanosleep (const struct timespec* t, struct timespec* rest)
{
    VESK_NEXT (nanosleep);
    countWait();
    return real (t, rest);
}

int usleep (useconds_t microseconds)
{
    VESK_NEXT (usleep);
    countWait();
    return real (microseconds);
}
}
