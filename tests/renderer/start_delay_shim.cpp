// SPDX-License-Identifier: MIT
// Preloaded by the tests: the main thread sleeps after each thread it makes,
// as a loaded machine may deschedule it there, so that the new thread always
// gets ahead of it. BOINGLE_START_DELAY_MS sets the sleep (200 ms unless set);
// with BOINGLE_START_DELAY_ONLY, only after threads that run code of a library
// whose file name holds that text; with BOINGLE_START_DELAY_COUNT, only after
// the first that many of those.
// Only the main thread sleeps: a consumer's own thread that slept too would
// start its codec threads slowly and close the window again.

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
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

bool delays(void *(*start)(void *))
{
    const char *only = std::getenv("BOINGLE_START_DELAY_ONLY");
    if (only == nullptr || *only == '\0')
        return true;
    Dl_info found;
    return dladdr(reinterpret_cast<void *>(start), &found) != 0 && found.dli_fname != nullptr &&
           std::strstr(found.dli_fname, only) != nullptr;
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
    if (made == 0 && syscall(SYS_gettid) == getpid() && delays(start) && counts(delayed)) {
        const long ms = delay_ms();
        timespec left = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0) {
        }
    }
    return made;
}
