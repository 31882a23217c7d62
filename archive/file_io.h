// SPDX-License-Identifier: MIT
// Descriptor-level I/O shared by the builder and the extractor: an owned
// descriptor, whole reads and writes, and the bounded copy of a member.
#pragma once

#include <cstddef>
#include <cstdint>

// Closes the descriptor when it goes out of scope; close_file() closes it
// early and reports what close said.
struct owned_fd {
    int fd = -1;
    explicit owned_fd(int descriptor) : fd(descriptor) {}
    ~owned_fd();
    owned_fd(const owned_fd &) = delete;
    owned_fd &operator=(const owned_fd &) = delete;
};

// 0, or the errno of a failed close.
int close_file(owned_fd &file);

enum class io_failure {
    none,
    read,          // `error` holds errno
    write,         // `error` holds errno
    short_input,   // the input ended after `done` bytes
};

struct io_result {
    io_failure failure = io_failure::none;
    int error = 0;
    std::uint64_t done = 0;
};

io_result read_full(int fd, unsigned char *buffer, std::size_t length);
io_result write_full(int fd, const unsigned char *buffer, std::size_t length);

// At most this much of a member is held in memory at a time.
constexpr std::size_t copy_buffer_size = 1u << 20;

// Copies exactly `size` bytes from in_fd's position to out_fd's position
// through one buffer of at most copy_buffer_size bytes. Between regular files,
// holes in a large input stay holes in an output that is being extended.
io_result copy_block(int in_fd, int out_fd, std::uint64_t size);
