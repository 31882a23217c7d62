// SPDX-License-Identifier: MIT
#include "mlt_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <framework/mlt.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "terminal_escape.h"

// Each line escaped apart, so that the line feeds that end them stay.
static std::string escaped_lines(const std::string &text)
{
    std::string shown;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find('\n', from);
        shown += escaped_name(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos)
            return shown;
        shown += '\n';
        from = end + 1;
    }
}

static std::string formatted(const char *format, va_list args)
{
    va_list counted;
    va_copy(counted, args);
    const int length = std::vsnprintf(nullptr, 0, format, counted);
    va_end(counted);
    if (length <= 0)
        return "";
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// The debugging levels show when each message came, as MLT's own log does.
static std::string time_stamp()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    char stamp[64];
    if (localtime_r(&now.tv_sec, &local) == nullptr || std::strftime(stamp, sizeof stamp, "%F %T", &local) == 0)
        return "";
    char milliseconds[8];
    std::snprintf(milliseconds, sizeof milliseconds, ".%03ld", (now.tv_nsec / 1000000) % 1000);
    return std::string("| ") + stamp + milliseconds + " | ";
}

// "[type service] ", or "[type address] " for an object without a service
// name, then its resource on a line of its own.
static std::string service_prefix(void *service)
{
    mlt_properties properties = MLT_SERVICE_PROPERTIES(static_cast<mlt_service>(service));
    const char *type = mlt_properties_get(properties, "mlt_type");
    const char *name = mlt_properties_get(properties, "mlt_service");
    const char *resource = mlt_properties_get(properties, "resource");
    std::string prefix = std::string("[") + (type != nullptr ? type : "(null)") + " ";
    if (name != nullptr) {
        prefix += name;
    } else {
        char address[32];
        std::snprintf(address, sizeof address, "%p", service);
        prefix += address;
    }
    prefix += "] ";
    if (resource != nullptr)
        prefix += std::string(resource) + "\n    ";
    return prefix;
}

// MLT's callback has no context of its own, and MLT logs from every thread.
static std::mutex log_lock;
static bool log_at_line_start = true;
// While standard error is kept aside, it is escaped as a whole.
static std::atomic<bool> keeping_standard_error{false};

// Prints one message as MLT's own log prints it: the prefix only where the
// last message ended its line. The service's properties are read before
// the lock is taken, as a thread may log while it holds their own.
static void print_mlt_log(void *service, int level, const char *format, va_list args)
{
    if (level > mlt_log_get_level() || format == nullptr)
        return;
    const std::string stamp = level >= MLT_LOG_TIMINGS ? time_stamp() : "";
    const std::string prefix = service != nullptr ? service_prefix(service) : "";
    const std::string message = formatted(format, args);
    std::lock_guard<std::mutex> hold(log_lock);
    const std::string text = stamp + (log_at_line_start ? prefix : "") + message;
    log_at_line_start = message.find('\n') != std::string::npos;
    std::fputs((keeping_standard_error ? text : escaped_lines(text)).c_str(), stderr);
}

escaped_standard_error::escaped_standard_error()
{
    std::fflush(stderr);
    kept = memfd_create("standard error", MFD_CLOEXEC);
    saved = kept >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved < 0 || dup2(kept, STDERR_FILENO) < 0) {
        if (saved >= 0)
            close(saved);
        if (kept >= 0)
            close(kept);
        saved = kept = -1;
        return;
    }
    keeping_standard_error = true;
}

static void write_all(int fd, const std::string &text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // Lost messages cannot be reported anywhere.
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

escaped_standard_error::~escaped_standard_error()
{
    if (saved < 0)
        return;
    std::fflush(stderr);
    keeping_standard_error = false;
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    char block[4096];
    ssize_t got;
    lseek(kept, 0, SEEK_SET);
    while ((got = read(kept, block, sizeof block)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(block, static_cast<std::size_t>(got));
    close(kept);
    write_all(STDERR_FILENO, escaped_lines(text));
}

bool standard_error_kept_aside()
{
    return keeping_standard_error;
}

void route_mlt_log()
{
    mlt_log_set_callback(print_mlt_log);
}
