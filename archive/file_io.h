// SPDX-License-Identifier: MIT
// Descriptor-level I/O shared by the builder and the extractor: an owned
// descriptor, whole reads and writes, and the bounded copy of a member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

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
    read,        // `error` holds errno
    write,       // `error` holds errno
    short_input, // the input ended after `done` bytes
    longer,      // the input held more than the bytes asked for
    interrupted, // a stop signal arrived (stop_signal.h)
};

struct io_result {
    io_failure failure = io_failure::none;
    int error = 0;
    std::uint64_t done = 0;
};

io_result read_full(int fd, unsigned char *buffer, std::size_t length);
// As read_full(), from `offset` on, leaving the descriptor's position alone.
io_result read_full_at(int fd, unsigned char *buffer, std::size_t length, std::uint64_t offset);
io_result write_full(int fd, const unsigned char *buffer, std::size_t length);

// Reads a whole file of `size` bytes from its start into `into`, which has
// room for size + 1: one more byte fails as `longer`, fewer as short_input.
io_result read_whole(int fd, unsigned char *into, std::size_t size);

// At most this much of a member is held in memory at a time.
constexpr std::size_t copy_buffer_size = 1u << 20;

// Members up to this size travel in batches: the builder gathers them into
// one write, the extractor reads many with one read of the datafile.
constexpr std::size_t small_member_size = 64u << 10;

struct copy_source {
    int fd = -1;
    std::uint64_t offset = 0;    // where the bytes to copy start
    bool may_have_holes = false; // see file_may_have_holes()
};

// True when the file's blocks cover less than its length. Only such a file
// is worth looking at for holes: on some file systems every look costs as
// much as reading the file to its end.
bool file_may_have_holes(const struct stat &status);

// Reserves the first `size` bytes of a new file's blocks, and gives it that
// length, except on tmpfs. Returns 0, or the errno of a refusal such as
// ENOSPC; a file system that cannot reserve counts as done.
int reserve_space(int fd, std::uint64_t size);

// Copies exactly `size` bytes from the source's offset to out_fd's position,
// through one buffer smaller than copy_buffer_size or by the kernel's own
// copy. When the source may have holes, out_fd must be a new file being
// filled from its end: the holes are skipped and stay holes there. With
// `must_end`, an input that holds even one byte more fails as `longer`; that
// byte may have reached out_fd, which the caller then discards.
io_result copy_block(const copy_source &from, int out_fd, std::uint64_t size, bool must_end);
