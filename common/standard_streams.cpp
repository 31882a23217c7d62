// SPDX-License-Identifier: MIT
#include "standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool open_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor: the lower ones are open by now.
        int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}

namespace {

void open_before_libraries(int, char **, char **)
{
    open_standard_streams();
}

} // namespace

// Also run before the shared libraries' initialisation, which comes before
// main: OpenAL, for one, opens its log file there.
__attribute__((section(".preinit_array"),
               used)) void (*const open_standard_streams_early)(int, char **, char **) = open_before_libraries;
