// SPDX-License-Identifier: MIT
#include "render_progress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

static std::string report_all(std::initializer_list<int32_t> positions)
{
    char *text = nullptr;
    size_t size = 0;
    std::FILE *messages = open_memstream(&text, &size);
    int32_t last = 0;
    for (int32_t position : positions)
        report_position(messages, position, last);
    std::fclose(messages);
    std::string printed(text, size);
    std::free(text);
    return printed;
}

TEST(report_position, prints_each_new_highest_position_only)
{
    // 0 is never printed; a position that moves back waits until it passes the highest.
    EXPECT_EQ(report_all({0, 0, 3, 3, 1, 2, 3, 7, -5, 12}),
              "Current Position:          3\n"
              "Current Position:          7\n"
              "Current Position:         12\n");
    EXPECT_EQ(report_all({-1, 0}), "");
    EXPECT_EQ(report_all({2147483647}), "Current Position: 2147483647\n");
    EXPECT_EQ(report_all({123456}), "Current Position:     123456\n");
}
