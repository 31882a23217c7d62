// SPDX-License-Identifier: MIT
// Streams that are closed on every path, and checked writes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/types.h>

#include "file_kind.h"
#include "sheet_status.h"

struct file_closer {
    void operator()(FILE *file) const { std::fclose(file); }
};
using stream_handle = std::unique_ptr<FILE, file_closer>;

inline stream_handle open_file(const std::string &path, const char *mode)
{
    errno = 0;
    return stream_handle(std::fopen(path.c_str(), mode));
}

// Opens a file that is read. Anything but a regular file (a FIFO, a device, a
// directory, a socket) is cannot_open, with what it is: opening it does not
// wait for a writer, and reading it could wait for ever.
sheet_result open_input_file(const std::string &path, stream_handle &stream);

// cannot_open with the system's reason, for use right after open_file failed.
sheet_result open_failure();

// The length of a file open for reading, by seeking to its end and back to
// the start. A directory is read_failed: it opens and seeks, but to a
// meaningless end.
sheet_result measure_file_length(FILE *stream, uint64_t &length);

// Writes all of the bytes; a failure gives write_failed with the system's text.
sheet_result write_all(FILE *stream, const uint8_t *bytes, size_t count);

// Flushes and closes a stream that was written; the handle is empty afterwards.
sheet_result close_written_file(stream_handle &file);

// read_failed for a read of a measured file that got fewer bytes than asked:
// the system's reason, or that the file ended early.
sheet_result short_read(FILE *stream);

// The system's text for the current errno, or a plain phrase when errno is unset.
std::string system_reason(const char *fallback);
