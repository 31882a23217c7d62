// SPDX-License-Identifier: MIT
#include "progress_line.h"

#include <cstdio>
#include <unistd.h>

#include "monotonic_clock.h"

namespace {

// A shorter run needs no line: it is over before one is read.
constexpr std::int64_t quiet_ms = 2000;
constexpr std::int64_t redraw_ms = 250;

struct progress_state {
    bool enabled = false;
    bool shown = false;
    const char *program = "";
    std::uint64_t members = 0;
    std::uint64_t bytes = 0;
    std::int64_t started_ms = 0;
    std::int64_t drawn_ms = 0;
};

progress_state progress;

} // namespace

void start_progress_line(const char *program, std::uint64_t members, std::uint64_t bytes)
{
    progress.enabled = isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO);
    progress.program = program;
    progress.members = members;
    progress.bytes = bytes;
    progress.started_ms = monotonic_ms();
    progress.drawn_ms = 0;
}

void show_progress_line(std::uint64_t members_done, std::uint64_t bytes_done)
{
    if (!progress.enabled)
        return;
    const std::int64_t now = monotonic_ms();
    if (now - progress.started_ms < quiet_ms || now - progress.drawn_ms < redraw_ms)
        return;
    progress.drawn_ms = now;
    progress.shown = true;
    const unsigned percent = progress.bytes > 0 ? static_cast<unsigned>(bytes_done * 100 / progress.bytes) : 100u;
    std::fprintf(stderr, "\r%s: %llu of %llu members, %llu of %llu MiB (%u%%)\033[K", progress.program,
                 static_cast<unsigned long long>(members_done), static_cast<unsigned long long>(progress.members),
                 static_cast<unsigned long long>(bytes_done >> 20),
                 static_cast<unsigned long long>(progress.bytes >> 20), percent);
    std::fflush(stderr);
}

void erase_progress_line()
{
    if (!progress.shown)
        return;
    progress.shown = false;
    progress.drawn_ms = 0;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}
