// Drives the extractor's directory reader over arbitrary bytes: the header,
// the directory, the check of every entry against the file's length and the
// stored-name rules.
#include "datafile.h"
#include "datafile_reader.h"
#include "file_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader works on a descriptor, as the extractor gives it one.
    owned_fd file(memfd_create("datafile", MFD_CLOEXEC));
    if (file.fd < 0)
        std::abort();
    if (size > 0 && write_full(file.fd, data, size).failure != io_failure::none)
        std::abort();

    datafile_directory directory;
    if (read_datafile_header(file.fd, directory).problem != directory_problem::none)
        return 0;
    if (read_datafile_entries(file.fd, directory).problem != directory_problem::none)
        return 0;
    if (directory.count > 0 && directory.entries.size() != static_cast<size_t>(directory.count))
        std::abort();
    long damaged = find_entry_past_end(directory);
    for (const datafile_entry &entry : directory.entries) {
        std::string name = stored_name(entry);
        if (name.size() > datafile_name_size)
            std::abort();
        if (damaged < 0 && static_cast<uint64_t>(entry.offset) + entry.size > directory.file_length)
            std::abort();
        (void)stored_name_escapes(name);
    }
    return 0;
}
