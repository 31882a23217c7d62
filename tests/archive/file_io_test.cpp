// SPDX-License-Identifier: MIT
#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

#include "datafile_fixture.h"
#include "run_program.h"

namespace {

// Checks the copying, reserving and full-length read and write calls against real files, pipes and
// devices, by comparing bytes, lengths, allocated blocks and error codes. The tests that touch
// files take their input and output paths from one temporary directory, whose member comes first
// because the path initialisers read it. A typical test writes an input, describes it as a copy
// source, copies it and reads the output back after closing it. Tests that depend on a particular
// file system skip themselves elsewhere.
struct copy_files {
    temp_dir dir;
    std::string in_path = dir.path + "/in";
    std::string out_path = dir.path + "/out";
    explicit copy_files(const std::string &parent = "") : dir(parent) {}
};

// The source as the programs describe it: holes looked for only when the
// file's blocks say it has some.
copy_source source_at(int fd, std::uint64_t offset)
{
    copy_source from;
    from.fd = fd;
    from.offset = offset;
    struct stat status;
    // If fstat fails, the && stops before the unfilled status is read, and the source is described
    // as having no holes.
    from.may_have_holes = fstat(fd, &status) == 0 && file_may_have_holes(status);
    return from;
}

// Copies `size` bytes of the input from `offset` into the output, after the
// "head" the output is given first, and closes the output.
io_result copy_after_head(const copy_files &files, std::uint64_t offset, std::uint64_t size, bool must_end)
{
    // The output is reopened without O_TRUNC, so these four bytes stay. A fresh descriptor starts
    // at position 0, hence the seek to 4: without it the copy would overwrite "head" and the
    // callers' comparisons would fail.
    write_file(files.out_path, "head");
    owned_fd in(open(files.in_path.c_str(), O_RDONLY));
    owned_fd out(open(files.out_path.c_str(), O_RDWR));
    EXPECT_EQ(lseek(out.fd, 4, SEEK_SET), 4);
    io_result result = copy_block(source_at(in.fd, offset), out.fd, size, must_end);
    EXPECT_EQ(close_file(out), 0);
    return result;
}

} // namespace

TEST(copy_block, copies_between_positions_across_many_buffers)
{
    copy_files files;
    // The odd 123 bytes make the body end in a partly filled buffer. In the input it lies between
    // "skip", which puts it at offset 4, and "after", which must stay out of the output but is no
    // error because must_end is false.
    const std::string body = pattern_bytes(2 * copy_buffer_size + 123, 7);
    write_file(files.in_path, "skip" + body + "after");
    io_result result = copy_after_head(files, 4, body.size(), false);
    EXPECT_EQ(result.failure, io_failure::none);
    EXPECT_EQ(result.done, body.size());
    EXPECT_EQ(read_file(files.out_path), "head" + body);
}

TEST(copy_block, copies_into_tmpfs_from_aligned_and_unaligned_offsets)
{
    struct statfs shm;
    if (statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC)
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    // Into tmpfs the kernel copies from a page-aligned offset; from any other
    // the bytes go through the buffer.
    const std::string body = pattern_bytes(2 * copy_buffer_size + 123, 11);
    // With 4 KiB pages, 0 and 4096 are aligned, while 404 and 4095 are not, the last by a single
    // byte.
    for (std::uint64_t offset : {0u, 4096u, 404u, 4095u}) {
        SCOPED_TRACE(offset);
        copy_files files("/dev/shm");
        write_file(files.in_path, std::string(offset, 'x') + body + "after");
        io_result result = copy_after_head(files, offset, body.size(), false);
        EXPECT_EQ(result.failure, io_failure::none);
        EXPECT_EQ(result.done, body.size());
        EXPECT_EQ(read_file(files.out_path), "head" + body);
    }
}

TEST(reserve_space, gives_the_length_or_says_why_not)
{
    copy_files files;
    write_file(files.out_path, "");
    owned_fd out(open(files.out_path.c_str(), O_RDWR));
    struct statfs where;
    ASSERT_EQ(fstatfs(out.fd, &where), 0);
    // What reserving space gives or reports depends on the file system, so the exact results below
    // are expected on ext4 only.
    if (where.f_type != EXT4_SUPER_MAGIC)
        GTEST_SKIP() << "the temporary directory is not on ext4";
    EXPECT_EQ(reserve_space(out.fd, 5000), 0);
    struct stat status;
    ASSERT_EQ(fstat(out.fd, &status), 0);
    EXPECT_EQ(status.st_size, 5000);
    // st_blocks counts 512-byte units, so 5000 bytes need at least 10 of them (5120). A file
    // merely lengthened would pass the size check above but fail here.
    EXPECT_GE(status.st_blocks * 512, 5000);
    // Far past the largest file the file system can hold.
    EXPECT_EQ(reserve_space(out.fd, 1ull << 60), EFBIG);
}

TEST(copy_block, holes_stay_holes_and_read_as_zeros)
{
    copy_files files;
    const std::uint64_t length = 64ull << 20;
    ASSERT_TRUE(make_sparse_file(files.in_path, length));
    {
        owned_fd in(open(files.in_path.c_str(), O_WRONLY));
        // Six bytes at 20 MiB leave a hole on both sides, so the copy has to go from hole to data
        // and back to a hole.
        ASSERT_EQ(pwrite(in.fd, "middle", 6, 20 << 20), 6);
    }
    owned_fd in(open(files.in_path.c_str(), O_RDONLY));
    owned_fd out(open(files.out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
    io_result result = copy_block(source_at(in.fd, 0), out.fd, length, true);
    EXPECT_EQ(result.failure, io_failure::none);
    ASSERT_EQ(close_file(out), 0);

    // The output ends in a hole, yet has its full length.
    EXPECT_EQ(file_length(files.out_path), length);
    // Two zeros from the hole before, the six bytes, and two zeros after. The explicit length 10
    // is needed because a plain C string would end at its first zero.
    EXPECT_EQ(read_at(files.out_path, (20 << 20) - 2, 10), std::string("\0\0middle\0\0", 10));
    // Asks for 8 bytes from 4 before the end and expects only 4, so the output is neither cut
    // short nor too long.
    EXPECT_EQ(read_at(files.out_path, length - 4, 8), std::string(4, '\0'));
    struct stat status;
    ASSERT_EQ(stat(files.out_path.c_str(), &status), 0);
    // Less than 1 MiB allocated for a 64 MiB file shows that the holes were not written out as
    // zeros.
    EXPECT_LT(status.st_blocks * 512, 1 << 20);
}

TEST(copy_block, a_hole_not_looked_for_is_copied_as_zeros)
{
    copy_files files;
    const std::size_t size = 2 * copy_buffer_size + 8192;
    ASSERT_TRUE(make_sparse_file(files.in_path, size));
    // The output starts full of 'X', so any part of the hole that the copy passed over without
    // writing would show up in the final comparison.
    write_file(files.out_path, std::string(size, 'X'));
    owned_fd in(open(files.in_path.c_str(), O_RDONLY));
    owned_fd out(open(files.out_path.c_str(), O_RDWR));
    copy_source from = source_at(in.fd, 0);
    // Makes sure the input really is seen as sparse before the flag is cleared; otherwise the test
    // would not exercise an overlooked hole.
    EXPECT_TRUE(from.may_have_holes);
    from.may_have_holes = false;
    EXPECT_EQ(copy_block(from, out.fd, size, false).failure, io_failure::none);
    ASSERT_EQ(close_file(out), 0);
    EXPECT_TRUE(read_file(files.out_path) == std::string(size, '\0'));
}

TEST(copy_block, into_a_pipe_through_the_bounded_buffer)
{
    copy_files files;
    const std::string body = pattern_bytes(3 * copy_buffer_size + 5, 9);
    write_file(files.in_path, body);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    owned_fd reader(ends[0]);
    owned_fd writer(ends[1]);
    std::string received;
    // A pipe holds a limited amount, so without a thread emptying it copy_block would block once
    // it filled up.
    std::thread drain([&] {
        char chunk[65536];
        ssize_t n;
        while ((n = read(reader.fd, chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<std::size_t>(n));
    });
    owned_fd in(open(files.in_path.c_str(), O_RDONLY));
    io_result result = copy_block(source_at(in.fd, 0), writer.fd, body.size(), true);
    // The thread's loop ends when read returns 0, which needs the write end closed. Joining first
    // would wait forever, and received may be looked at only after the join.
    close_file(writer);
    drain.join();
    EXPECT_EQ(result.failure, io_failure::none);
    EXPECT_TRUE(received == body);
}

TEST(copy_block, input_that_ends_early_is_a_short_copy)
{
    copy_files files;
    write_file(files.in_path, "0123456789");
    // Plain data, then data followed by a hole up to the end of the file.
    for (bool sparse_tail : {false, true}) {
        if (sparse_tail) {
            ASSERT_TRUE(make_sparse_file(files.in_path, 1 << 20));
        }
        // One byte more than this is requested: 11 of 10 in the first round, 1048577 of 1048576 in
        // the second. The result must report the short input and still count all that was there,
        // hole included.
        std::uint64_t available = sparse_tail ? 1 << 20 : 10;
        for (const char *target : {"file", "/dev/null"}) {
            std::string out_path = std::string(target) == "file" ? files.out_path : target;
            owned_fd in(open(files.in_path.c_str(), O_RDONLY));
            owned_fd out(open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
            io_result result = copy_block(source_at(in.fd, 0), out.fd, available + 1, true);
            EXPECT_EQ(result.failure, io_failure::short_input) << target << sparse_tail;
            EXPECT_EQ(result.done, available) << target << sparse_tail;
        }
    }
}

TEST(copy_block, failed_reads_and_writes)
{
    copy_files files;
    write_file(files.in_path, pattern_bytes(5000, 1));
    {
        owned_fd in(open(files.in_path.c_str(), O_RDONLY));
        // Writes to /dev/full fail with ENOSPC, so the failure has to be laid to the output side.
        owned_fd full(open("/dev/full", O_RDWR));
        io_result result = copy_block(source_at(in.fd, 0), full.fd, 5000, false);
        EXPECT_EQ(result.failure, io_failure::write);
        EXPECT_EQ(result.error, ENOSPC);
    }
    {
        // A directory can be opened for reading, but reading it gives EISDIR, so here the input
        // side is at fault.
        owned_fd directory(open(files.dir.path.c_str(), O_RDONLY));
        owned_fd out(open(files.out_path.c_str(), O_RDWR | O_CREAT, 0644));
        io_result result = copy_block(source_at(directory.fd, 0), out.fd, 10, false);
        EXPECT_EQ(result.failure, io_failure::read);
        EXPECT_EQ(result.error, EISDIR);
    }
}

TEST(copy_block, an_input_longer_than_asked_fails_only_when_it_must_end)
{
    copy_files files;
    // Plain data, and data whose last part is a hole.
    for (bool sparse : {false, true}) {
        const std::uint64_t length = sparse ? 8 << 20 : 5000;
        write_file(files.in_path, pattern_bytes(5000, 3));
        if (sparse) {
            ASSERT_TRUE(make_sparse_file(files.in_path, length));
        }
        // For the plain file these are 4999, 5000 and 0. Size 0 matters because even a copy of
        // nothing must notice remaining input when must_end is set.
        for (std::uint64_t size : {length - 1, length, std::uint64_t{0}}) {
            for (bool must_end : {false, true}) {
                owned_fd in(open(files.in_path.c_str(), O_RDONLY));
                owned_fd out(open(files.out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
                io_result result = copy_block(source_at(in.fd, 0), out.fd, size, must_end);
                // Asking for 4999 of 5000 bytes fails with must_end and succeeds without it;
                // asking for all 5000 succeeds both ways.
                const bool longer = must_end && size < length;
                EXPECT_EQ(result.failure, longer ? io_failure::longer : io_failure::none) << sparse << size;
                if (!longer) {
                    EXPECT_EQ(file_length(files.out_path), size) << sparse << size;
                }
            }
        }
    }
}

TEST(copy_block, a_piece_cut_at_an_output_boundary_still_looks_for_the_input_end)
{
    copy_files files;
    // Written from position 4, the plain copy's last piece ends on a 64 KiB
    // boundary of the output exactly where the asked size ends.
    const std::string body = pattern_bytes((128u << 10) - 4, 5);
    for (bool one_more : {false, true}) {
        write_file(files.in_path, body + (one_more ? "x" : ""));
        io_result result = copy_after_head(files, 0, body.size(), true);
        if (one_more) {
            EXPECT_EQ(result.failure, io_failure::longer);
            continue;
        }
        EXPECT_EQ(result.failure, io_failure::none);
        EXPECT_EQ(result.done, body.size());
        EXPECT_EQ(read_file(files.out_path), "head" + body);
    }
}

TEST(read_and_write_full, report_the_end_and_errors)
{
    copy_files files;
    write_file(files.in_path, "abc");
    owned_fd in(open(files.in_path.c_str(), O_RDONLY));
    unsigned char buffer[8];
    io_result read = read_full(in.fd, buffer, sizeof buffer);
    // Eight bytes are asked of a three-byte file, so the end comes early and done says how much of
    // the buffer is filled. The write below uses just those three.
    EXPECT_EQ(read.failure, io_failure::short_input);
    EXPECT_EQ(read.done, 3u);
    owned_fd full(open("/dev/full", O_WRONLY));
    io_result written = write_full(full.fd, buffer, 3);
    EXPECT_EQ(written.failure, io_failure::write);
    EXPECT_EQ(written.error, ENOSPC);
}
