// SPDX-License-Identifier: MIT
#include "render_progress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// Runs the positions through report_position in order and returns all that was printed. The
// highest position so far is kept in the caller's variable, which starts at 0, so 0 and negative
// positions print nothing.
static std::string report_all(std::initializer_list<int32_t> positions)
{
    char *text = nullptr;
    size_t size = 0;
    std::FILE *messages = open_memstream(&text, &size);
    int32_t last = 0;
    for (int32_t position : positions)
        report_position(messages, position, last);
    // A memory stream sets the pointer and the size for good when it is closed, so the text is
    // copied after this. The buffer then belongs to the caller and has to be freed.
    std::fclose(messages);
    std::string printed(text, size);
    std::free(text);
    return printed;
}

TEST(report_position, prints_each_new_highest_position_only)
{
    // 0 is never printed; a position that moves back waits until it passes the highest.
    EXPECT_EQ(report_all({0, 0, 3, 3, 1, 2, 3, 7, -5, 12}), "Current Position:          3\n"
                                                            "Current Position:          7\n"
                                                            "Current Position:         12\n");
    EXPECT_EQ(report_all({-1, 0}), "");
    // The largest 32-bit value has ten digits and just fills the column that shorter numbers are
    // padded to.
    EXPECT_EQ(report_all({2147483647}), "Current Position: 2147483647\n");
    EXPECT_EQ(report_all({123456}), "Current Position:     123456\n");
}

TEST(progress_text, shows_frames_percentage_rate_and_time_left)
{
    // The percentage is cut, not rounded: 299 of 300 is 99.67 and shows as 99%. Time left is the
    // remaining frames divided by the rate: 89975 / 25 is 3599 seconds, or 59:59, and one second
    // more brings in the hours. At frame 0 there is no rate to divide by, so both parts are left
    // out.
    struct {
        long long frame, frames;
        double seconds;
        const char *text;
    } cases[] = {
        {0, 300, 0.0, "Frame 0 of 300, 0%"},
        {0, 300, 2.0, "Frame 0 of 300, 0%"},
        {150, 300, 5.0, "Frame 150 of 300, 50%, 30.0 fps, 0:05 left"},
        {299, 300, 10.0, "Frame 299 of 300, 99%, 29.9 fps, 0:00 left"},
        {300, 300, 10.0, "Frame 300 of 300, 100%, 30.0 fps, 0:00 left"},
        {25, 90000, 1.0, "Frame 25 of 90000, 0%, 25.0 fps, 59:59 left"},
        {25, 90025, 1.0, "Frame 25 of 90025, 0%, 25.0 fps, 1:00:00 left"},
        {0, 0, 1.0, "Frame 0 of 0, 0%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(progress_text(c.frame, c.frames, c.seconds), c.text);
}

TEST(show_progress, rewrites_one_line_and_clears_it)
{
    char *text = nullptr;
    size_t size = 0;
    std::FILE *messages = open_memstream(&text, &size);
    progress_display display;
    show_progress(messages, display, 0, 10);
    // The next call comes too soon to be shown.
    show_progress(messages, display, 5, 10);
    clear_progress(messages, display);
    // The first clear overwrites the 17 characters of the line with 17 spaces. Nothing is on
    // display after that, so this second call must print nothing.
    clear_progress(messages, display);
    std::fclose(messages);
    EXPECT_EQ(std::string(text, size), "\rFrame 0 of 10, 0%\r                 \r");
    std::free(text);
}

TEST(show_frame_record, prints_each_change_of_position_as_a_record)
{
    char *text = nullptr;
    size_t size = 0;
    std::FILE *messages = open_memstream(&text, &size);
    progress_display display;
    // Unlike report_position, this prints the first 0 and also a move backwards; only a repeat of
    // the position just shown is skipped. The percentage is of the 301 given: 150 * 100 / 301 is
    // 49.8, cut to 49.
    for (long long position : {0, 0, 1, 1, 150, 299, 150})
        show_frame_record(messages, display, position, 301);
    // A length of 0 must give 0 percent instead of a division by zero.
    show_frame_record(messages, display, 2, 0);
    std::fclose(messages);
    EXPECT_EQ(std::string(text, size), "Current Frame:          0, percentage:          0\r"
                                       "Current Frame:          1, percentage:          0\r"
                                       "Current Frame:        150, percentage:         49\r"
                                       "Current Frame:        299, percentage:         99\r"
                                       "Current Frame:        150, percentage:         49\r"
                                       "Current Frame:          2, percentage:          0\r");
    std::free(text);
}
