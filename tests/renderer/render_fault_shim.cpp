// SPDX-License-Identifier: MIT
// Preloaded by the tests: puts a fault at a chosen moment of a render.
// BOINGLE_FAULT_AT says when: "frame:K" as MLT is asked for the K-th frame of
// the run (counted from 1, on any thread), "trailer" as ffmpeg starts to close
// a file. There the thread
//   - sends the process the signal BOINGLE_FAULT_SIGNAL, if set, and then
//   - with BOINGLE_FAULT_STALL, waits: "stop" until the program asks MLT to
//     stop a consumer once frames were asked for, "stderr" until standard
//     error is a pipe nobody reads, "long" for two minutes; none of these
//     waits longer than that.
// Each fault happens once.

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <string_view>
#include <time.h>
#include <unistd.h>

namespace {

// MLT's and ffmpeg's objects are opaque pointers here.
using get_frame_function = void *(*)(void *);
using stop_function = int (*)(void *);
using trailer_function = int (*)(void *);

std::atomic<long> frames_asked{0};
std::atomic<bool> fault_done{false};
std::atomic<bool> stop_asked{false};

const char *setting(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool stderr_unread()
{
    pollfd err = {STDERR_FILENO, 0, 0};
    return poll(&err, 1, 0) == 1 && (err.revents & POLLERR) != 0;
}

void stall(const char *how)
{
    for (int waited_ms = 0; waited_ms < 120000; waited_ms += 5) {
        if ((std::strcmp(how, "stop") == 0 && stop_asked) || (std::strcmp(how, "stderr") == 0 && stderr_unread()))
            return;
        timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void fault_at(const char *moment)
{
    if (std::strcmp(setting("BOINGLE_FAULT_AT"), moment) != 0 || fault_done.exchange(true))
        return;
    if (*setting("BOINGLE_FAULT_SIGNAL") != '\0')
        kill(getpid(), std::atoi(setting("BOINGLE_FAULT_SIGNAL")));
    if (*setting("BOINGLE_FAULT_STALL") != '\0')
        stall(setting("BOINGLE_FAULT_STALL"));
}

extern "C" void *mlt_consumer_get_frame(void *consumer)
{
    static const auto real = reinterpret_cast<get_frame_function>(dlsym(RTLD_NEXT, "mlt_consumer_get_frame"));
    const std::string_view at = setting("BOINGLE_FAULT_AT");
    if (at.rfind("frame:", 0) == 0 && frames_asked.fetch_add(1) + 1 == std::atol(at.data() + 6))
        fault_at(at.data());
    return real(consumer);
}

extern "C" int mlt_consumer_stop(void *consumer)
{
    static const auto real = reinterpret_cast<stop_function>(dlsym(RTLD_NEXT, "mlt_consumer_stop"));
    // A consumer closed before the render asked for a frame (one made for
    // a profile that fitting then replaced) stops none.
    if (frames_asked > 0)
        stop_asked = true;
    return real(consumer);
}

// MLT loads its modules, and with them ffmpeg, as libraries of their own,
// where RTLD_NEXT does not look.
int note_avformat(dl_phdr_info *info, size_t, void *data)
{
    if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/libavformat.so") != nullptr)
        *static_cast<void **>(data) = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
    return 0;
}

} // namespace

extern "C" int av_write_trailer(void *context)
{
    static void *avformat = nullptr;
    static const auto real = reinterpret_cast<trailer_function>(
        (dl_iterate_phdr(note_avformat, &avformat), dlsym(avformat, "av_write_trailer")));
    fault_at("trailer");
    return real(context);
}
