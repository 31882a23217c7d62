#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "stream_handle.h"

namespace {

struct scratch_path {
    std::string path;
    scratch_path()
    {
        char pattern[] = "/tmp/boingle-fuzz-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        close(fd);
        path = pattern;
    }
    ~scratch_path() { unlink(path.c_str()); }
};

} // namespace

const std::string &scratch_file(const uint8_t *data, size_t size)
{
    static scratch_path scratch;
    stream_handle file = open_file(scratch.path, "wb");
    if (!file || write_all(file.get(), data, size).status != sheet_status::ok ||
        close_written_file(file).status != sheet_status::ok)
        std::abort();
    return scratch.path;
}

void check_gob_round_trip(const gob_bank &bank)
{
    char *bytes = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&bytes, &size);
    if (memory == nullptr || write_gob(memory, bank).status != sheet_status::ok || std::fclose(memory) != 0)
        __builtin_trap();
    gob_bank again;
    FILE *in = fmemopen(bytes, size, "rb");
    if (in == nullptr || read_gob(in, again, size).status != sheet_status::ok)
        __builtin_trap();
    std::fclose(in);
    std::free(bytes);
    if (again.num_images != bank.num_images ||
        again.width != bank.width || again.height != bank.height || again.hotspot_x != bank.hotspot_x ||
        again.hotspot_y != bank.hotspot_y || again.pixels != bank.pixels)
        __builtin_trap();
}

void silence_standard_output()
{
    static bool done = false;
    if (done)
        return;
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    done = true;
}
