// SPDX-License-Identifier: MIT
#include "render_progress.h"

#include "monotonic_clock.h"

bool report_position(std::FILE *messages, int32_t position, int32_t &last_reported)
{
    if (position <= last_reported)
        return false;
    std::fprintf(messages, "Current Position: %10d\n", static_cast<int>(position));
    last_reported = position;
    return true;
}

// Hours appear only from 3600 seconds on: 3725 gives "1:02:05", 65 gives "1:05".
static std::string duration_text(long long seconds)
{
    char text[64];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string progress_text(long long frame, long long frames, double seconds)
{
    // Whole-number division rounds down, so 199 of 200 shows 99%; a total of zero or less gives 0%
    // instead of a division by zero.
    long long percent = frames > 0 ? frame * 100 / frames : 0;
    char text[160];
    std::snprintf(text, sizeof text, "Frame %lld of %lld, %lld%%", frame, frames, percent);
    std::string line = text;
    // Both must be above zero, as the time left is divided by a rate made from them.
    if (frame > 0 && seconds > 0) {
        double fps = frame / seconds;
        // Adding 0.5 rounds to the nearest second. With 50 of 200 frames done in 10 seconds, the
        // rate is 5 fps and the 150 left take 30 seconds, shown as "0:30".
        long long left = static_cast<long long>((frames - frame) / fps + 0.5);
        std::snprintf(text, sizeof text, ", %.1f fps, %s left", fps, duration_text(left).c_str());
        line += text;
    }
    return line;
}

static double seconds_between(std::int64_t from_ns, std::int64_t to_ns)
{
    return static_cast<double>(to_ns - from_ns) / 1e9;
}

// Four times a second is enough to follow a render and keeps the terminal quiet.
static const double progress_interval_seconds = 0.25;

void show_progress(std::FILE *messages, progress_display &display, long long frame, long long frames)
{
    const std::int64_t now = monotonic_ns();
    if (!display.started) {
        display.started = true;
        display.start_ns = now;
    } else if (seconds_between(display.shown_at_ns, now) < progress_interval_seconds) {
        return;
    }
    display.shown_at_ns = now;
    std::string line = progress_text(frame, frames, seconds_between(display.start_ns, now));
    // Spaces cover what is left of a longer line before.
    std::size_t width = line.size();
    if (line.size() < display.width)
        line.append(display.width - line.size(), ' ');
    std::fprintf(messages, "\r%s", line.c_str());
    std::fflush(messages);
    display.width = width;
}

void clear_progress(std::FILE *messages, progress_display &display)
{
    if (display.width == 0)
        return;
    std::fprintf(messages, "\r%s\r", std::string(display.width, ' ').c_str());
    display.width = 0;
}

void show_frame_record(std::FILE *messages, progress_display &display, long long position, long long frames)
{
    // The record starts at -1, so position 0 is printed too.
    if (position == display.recorded)
        return;
    display.recorded = position;
    long long percent = frames > 0 ? position * 100 / frames : 0;
    std::fprintf(messages, "Current Frame: %10lld, percentage: %10lld\r", position, percent);
    std::fflush(messages);
}
