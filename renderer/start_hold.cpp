// SPDX-License-Identifier: MIT
// MLT's avformat consumer makes its thread in its start and only then marks
// itself running. A thread that gets to its loop first finds the consumer not
// running, renders nothing, and marks it stopped before the start marks it
// running, for good. The multi consumer's inner consumers share the flaw, and
// the multi consumer then waits on them for ever. This program's own
// pthread_create therefore lets a thread that runs MLT's code, made while a
// start holds, begin only once that start has returned, or after a limit.

#include "start_hold.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#include "monotonic_clock.h"

namespace {

std::atomic<bool> holding{false};
pthread_t holder;

using create_function = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

struct held_start {
    void *(*start)(void *);
    void *arg;
};

// Long beside the few instructions a start has left after it makes its
// thread; a start that waits for its thread costs at most this.
const long long hold_limit_ms = 2000;

// Other libraries' threads (SDL's, for one, whose maker waits until they
// run) start at once.
bool runs_mlt_code(void *(*start)(void *))
{
    Dl_info found;
    return dladdr(reinterpret_cast<void *>(start), &found) != 0 && found.dli_fname != nullptr &&
           std::strstr(found.dli_fname, "libmlt") != nullptr;
}

void *start_when_released(void *data)
{
    const held_start held = *static_cast<held_start *>(data);
    delete static_cast<held_start *>(data);
    const std::int64_t until = monotonic_ms() + hold_limit_ms;
    while (holding && monotonic_ms() < until) {
        timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return held.start(held.arg);
}

} // namespace

void hold_new_threads()
{
    holder = pthread_self();
    holding = true;
}

void release_new_threads()
{
    holding = false;
}

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg)
{
    static const create_function real = reinterpret_cast<create_function>(dlsym(RTLD_NEXT, "pthread_create"));
    if (real == nullptr)
        return EAGAIN;
    if (!holding || !pthread_equal(pthread_self(), holder) || !runs_mlt_code(start))
        return real(thread, attr, start, arg);
    auto *held = new (std::nothrow) held_start{start, arg};
    if (held == nullptr)
        return real(thread, attr, start, arg);
    const int made = real(thread, attr, start_when_released, held);
    if (made != 0)
        delete held;
    return made;
}
