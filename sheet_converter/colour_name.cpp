// SPDX-License-Identifier: MIT
#include "colour_name.h"

#include <cstdio>

std::string colour_name(uint32_t colour)
{
    char name[8];
    std::snprintf(name, sizeof name, "#%06x", static_cast<unsigned>(colour & 0xffffff));
    return name;
}
