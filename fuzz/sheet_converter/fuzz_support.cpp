// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "stream_handle.h"

namespace {

// Helpers that the fuzz entry points share: they put fuzz input where readers that want a path can
// find it, and check banks by passing them through memory streams. check_gob_round_trip first
// applies check_bank_consistent, then calls stored_bytes on both sides of a read_gob, so the bytes
// are compared as well as the arrays. The scratch paths and the silenced flag are function
// statics, so they last from one input to the next.
struct scratch_path {
    std::string path;
    scratch_path()
    {
        char pattern[] = "/tmp/boingle-fuzz-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        // Only the name is kept: scratch_file opens the path afresh for each input.
        close(fd);
        path = pattern;
    }
    // Runs at a normal exit only; after an abort the file stays in /tmp.
    ~scratch_path() { unlink(path.c_str()); }
};

// write_gob's bytes for the bank.
std::vector<uint8_t> stored_bytes(const gob_bank &bank)
{
    char *bytes = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&bytes, &size);
    require(memory != nullptr);
    const bool written = write_gob(memory, bank).status == sheet_status::ok;
    // The stream must be closed before the copy below, since closing is what settles bytes and
    // size.
    require(std::fclose(memory) == 0 && written);
    std::vector<uint8_t> copy(bytes, bytes + size);
    std::free(bytes);
    return copy;
}

} // namespace

const std::string &scratch_file(const uint8_t *data, size_t size, int slot)
{
    static scratch_path scratch[2];
    const std::string &path = scratch[slot == 0 ? 0 : 1].path;
    stream_handle file = open_file(path, "wb");
    if (!file || write_all(file.get(), data, size).status != sheet_status::ok ||
        close_written_file(file).status != sheet_status::ok)
        std::abort();
    return path;
}

void check_bank_consistent(const gob_bank &bank)
{
    // A negative count is taken as 0, because converting it to size_t would give a huge number.
    const size_t count = bank.num_images > 0 ? static_cast<size_t>(bank.num_images) : 0;
    require(bank.num_images <= gob_max_images);
    require(bank.width.size() == count && bank.height.size() == count && bank.hotspot_x.size() == count &&
            bank.hotspot_y.size() == count && bank.pixels.size() == count);
    for (size_t i = 0; i < count; ++i) {
        require(bank.width[i] >= 0 && bank.width[i] <= INT16_MAX);
        require(bank.height[i] >= 0 && bank.height[i] <= INT16_MAX);
        require(bank.hotspot_x[i] >= INT16_MIN && bank.hotspot_x[i] <= INT16_MAX);
        require(bank.hotspot_y[i] >= INT16_MIN && bank.hotspot_y[i] <= INT16_MAX);
        require(bank.pixels[i].size() == static_cast<size_t>(bank.width[i]) * static_cast<size_t>(bank.height[i]));
    }
}

void check_gob_round_trip(const gob_bank &bank)
{
    check_bank_consistent(bank);
    std::vector<uint8_t> bytes = stored_bytes(bank);
    gob_bank again;
    FILE *in = fmemopen(bytes.data(), bytes.size(), "rb");
    require(in != nullptr);
    const bool read = read_gob(in, again, bytes.size()).status == sheet_status::ok;
    std::fclose(in);
    require(read);
    require(again.num_images == bank.num_images && again.width == bank.width && again.height == bank.height &&
            again.hotspot_x == bank.hotspot_x && again.hotspot_y == bank.hotspot_y && again.pixels == bank.pixels);
    require(stored_bytes(again) == bytes);
}

void silence_standard_output()
{
    static bool done = false;
    if (done)
        return;
    // Text still buffered has to leave before the descriptor changes, or it would end up in
    // /dev/null.
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    done = true;
}
