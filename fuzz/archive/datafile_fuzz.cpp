// SPDX-License-Identifier: MIT
// Drives the extractor's directory reader over arbitrary bytes: the header,
// the directory, the check of every entry against the file's length and the
// stored-name rules. Every entry it yields must be the file's own 20 bytes.
#include "../require.h"
#include "datafile.h"
#include "datafile_reader.h"
#include "file_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    directory_result header = read_datafile_header(file.fd, directory);
    require(header.problem == directory_problem::none || header.problem == directory_problem::short_header);
    require((header.problem == directory_problem::short_header) == (size < datafile_header_size));
    if (header.problem != directory_problem::none)
        return 0;
    require(directory.file_length == size);
    require(directory.count == decode_datafile_count(data));

    directory_result entries = read_datafile_entries(file.fd, directory);
    const bool fits = directory.count <= 0 ||
                      datafile_directory_end(static_cast<uint64_t>(directory.count)) <= directory.file_length;
    require(entries.problem == (fits ? directory_problem::none : directory_problem::directory_past_end));
    if (entries.problem != directory_problem::none)
        return 0;
    require(directory.entries.size() == (directory.count > 0 ? static_cast<size_t>(directory.count) : 0));

    const long damaged = find_entry_past_end(directory);
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const datafile_entry &entry = directory.entries[i];
        const uint8_t *raw = data + datafile_header_size + datafile_entry_size * i;
        require(std::memcmp(entry.name, raw + entry_name_at, datafile_name_size) == 0);
        require(entry.offset == get_u32_le(raw + entry_offset_at) && entry.size == get_u32_le(raw + entry_size_at));
        const bool past_end = static_cast<uint64_t>(entry.offset) + entry.size > size;
        // The first entry past the end is the one reported.
        if (damaged < 0 || static_cast<size_t>(damaged) > i)
            require(!past_end);
        else if (static_cast<size_t>(damaged) == i)
            require(past_end);
        const std::string name = stored_name(entry);
        require(name.size() <= datafile_name_size && name.find('\0') == std::string::npos);
        (void)stored_name_escapes(name);
    }
    require(damaged < static_cast<long>(directory.entries.size()));
    return 0;
}
