// SPDX-License-Identifier: MIT
#include "sheet_lock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "monotonic_clock.h"
#include "sheet_report.h"
#include "stop_signal.h"

namespace {

std::string directory_of(const std::string &base)
{
    const size_t slash = base.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : base.substr(0, slash);
}

} // namespace

sheet_lock::~sheet_lock()
{
    unlock_sheet_pair(*this);
}

void unlock_sheet_pair(sheet_lock &lock)
{
    if (lock.fd >= 0)
        close(lock.fd);
    lock.fd = -1;
}

int lock_sheet_pair(const std::string &base, bool alone, sheet_lock &lock)
{
    const std::string directory = directory_of(base);
    lock.fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd < 0)
        return 0;
    const int64_t deadline = monotonic_ms() + sheet_lock_wait_ms;
    while (flock(lock.fd, (alone ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            unlock_sheet_pair(lock);
            return 0;
        }
        if (stop_signal() != 0)
            return report_stop(base);
        if (monotonic_ms() >= deadline) {
            std::printf("%s\n", program_line(directory, "another run of boingle-sheetpress has held this directory's "
                                                        "sheets for 60 seconds; nothing was written")
                                    .c_str());
            return sheet_exit_failure;
        }
        const timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return 0;
}
