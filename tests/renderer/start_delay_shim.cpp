// SPDX-License-Identifier: MIT
// Preloaded by the tests: the main thread sleeps after each thread it makes,
// as a loaded machine may deschedule it there, so that the new thread always
// gets ahead of it. BOINGLE_START_DELAY_MS sets the sleep (200 ms unless set);
// with BOINGLE_START_DELAY_ONLY, only after threads made by code of a library
// whose file name holds that text (looked for among the callers, as a
// sanitizer's or the renderer's own pthread_create may come between); with
// BOINGLE_START_DELAY_COUNT, only after the first that many of those.
// Only the main thread sleeps: a consumer's own thread that slept too would
// start its codec threads slowly and close the window again.

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

using create_function = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

long delay_ms()
{
    const char *setting = std::getenv("BOINGLE_START_DELAY_MS");
    return setting != nullptr && *setting != '\0' ? std::strtol(setting, nullptr, 10) : 200;
}

bool delays()
{
    const char *only = std::getenv("BOINGLE_START_DELAY_ONLY");
    if (only == nullptr || *only == '\0')
        return true;
    void *callers[8];
    const int depth = backtrace(callers, 8);
    for (int i = 1; i < depth; i++) {
        Dl_info found;
        if (dladdr(callers[i], &found) != 0 && found.dli_fname != nullptr && std::strstr(found.dli_fname, only))
            return true;
    }
    return false;
}

bool counts(long &delayed)
{
    const char *setting = std::getenv("BOINGLE_START_DELAY_COUNT");
    return setting == nullptr || *setting == '\0' || delayed++ < std::strtol(setting, nullptr, 10);
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg)
{
    static const create_function real = reinterpret_cast<create_function>(dlsym(RTLD_NEXT, "pthread_create"));
    const int made = real(thread, attr, start, arg);
    // Only the main thread gets here with a count to keep.
    static long delayed = 0;
    if (made == 0 && syscall(SYS_gettid) == getpid() && delays() && counts(delayed)) {
        const long ms = delay_ms();
        timespec left = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0) {
        }
    }
    return made;
}
