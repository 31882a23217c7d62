// SPDX-License-Identifier: MIT
// Preloaded by the tests: widens the window in which an MLT consumer's first
// frame request has just started the consumer's read-ahead thread and then
// reads how fast the project plays, a value that thread sets from each frame
// it takes. A consumer's thread that makes a thread of MLT's code in its first
// frame request (that is the read-ahead thread; other threads, such as MLT's
// slice workers, are left alone) waits until the new thread has its first
// frame, and the new thread then sleeps before it asks for its second, so
// the maker always reads the speed of a playing project. The sleep is
// BOINGLE_READ_AHEAD_DELAY_MS, 300 ms unless set; a maker waits 5 s at most.

#include <atomic>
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
// MLT's consumer and frame are opaque pointers here.
using get_frame_function = void *(*)(void *);

// One per thread made; a fixed table, as a shim must not leak or allocate.
struct watched_thread {
    void *(*start)(void *);
    void *arg;
    std::atomic<int> frames_asked{0};
};
watched_thread slots[64];
std::atomic<int> slots_used{0};
thread_local watched_thread *current = nullptr;

void sleep_ms(long ms)
{
    timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

long delay_ms()
{
    const char *setting = std::getenv("BOINGLE_READ_AHEAD_DELAY_MS");
    return setting != nullptr && *setting != '\0' ? std::strtol(setting, nullptr, 10) : 300;
}

bool runs_mlt_code(void *(*start)(void *))
{
    Dl_info found;
    return dladdr(reinterpret_cast<void *>(start), &found) != 0 && found.dli_fname != nullptr &&
           std::strstr(found.dli_fname, "libmlt-7") != nullptr;
}

// Made in mlt_consumer_rt_frame, and the first such thread of its maker.
bool makes_read_ahead_thread()
{
    static thread_local bool made = false;
    if (made)
        return false;
    void *callers[8];
    const int depth = backtrace(callers, 8);
    for (int i = 1; i < depth; i++) {
        Dl_info found;
        if (dladdr(callers[i], &found) != 0 && found.dli_sname != nullptr &&
            std::strcmp(found.dli_sname, "mlt_consumer_rt_frame") == 0) {
            made = true;
            return true;
        }
    }
    return false;
}

void *start_watched(void *data)
{
    current = static_cast<watched_thread *>(data);
    return current->start(current->arg);
}

} // namespace

extern "C" void *mlt_consumer_get_frame(void *consumer)
{
    static const get_frame_function real =
        reinterpret_cast<get_frame_function>(dlsym(RTLD_NEXT, "mlt_consumer_get_frame"));
    if (current != nullptr && current->frames_asked.fetch_add(1) == 1)
        sleep_ms(delay_ms());
    return real(consumer);
}

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg)
{
    static const create_function real = reinterpret_cast<create_function>(dlsym(RTLD_NEXT, "pthread_create"));
    if (syscall(SYS_gettid) == getpid() || !runs_mlt_code(start) || !makes_read_ahead_thread())
        return real(thread, attr, start, arg);
    const int slot = slots_used.fetch_add(1);
    if (slot >= 64)
        return real(thread, attr, start, arg);
    watched_thread &watched = slots[slot];
    watched.start = start;
    watched.arg = arg;
    const int made = real(thread, attr, start_watched, &watched);
    // Past its first frame, the new thread asks for its second.
    for (int waited = 0; made == 0 && watched.frames_asked < 2 && waited < 5000; waited++)
        sleep_ms(1);
    return made;
}
