// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cstring>
#include <utility>

std::optional<std::string> find_project_file_name(int count, char *const *args)
{
    std::optional<std::string> name;
    for (int i = 0; i < count; i++) {
        if (std::strcmp(args[i], "-serialise") != 0)
            continue;
        if (i + 1 >= count)
            break;
        i++;
        if (std::strstr(args[i], ".inigo") != nullptr)
            name = args[i];
    }
    return name;
}

renderer_arguments scan_arguments(int count, char *const *args)
{
    renderer_arguments scanned;
    for (int i = 0; i < count; i++) {
        if (std::strcmp(args[i], "-consumer") == 0) {
            consumer_request request;
            // The consumer text is taken whatever it looks like.
            if (i + 1 < count)
                request.text = args[++i];
            while (i + 1 < count && is_setting(args[i + 1]))
                request.settings.push_back(args[++i]);
            scanned.consumers.push_back(std::move(request));
        } else if (std::strcmp(args[i], "-serialise") == 0) {
            i++;
        } else {
            scanned.project_text.push_back(args[i]);
        }
    }
    return scanned;
}

consumer_name split_consumer_text(const char *text)
{
    consumer_name name;
    if (text == nullptr)
        return name;
    const char *colon = std::strchr(text, ':');
    if (colon == nullptr) {
        name.id = text;
    } else {
        name.id = std::string(text, colon);
        name.arg = std::string(colon + 1);
    }
    return name;
}

bool is_setting(const char *arg)
{
    return std::strchr(arg, '=') != nullptr;
}
