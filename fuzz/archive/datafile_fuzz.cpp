// SPDX-License-Identifier: MIT
// Drives the extractor's directory reader over arbitrary bytes: the header,
// the directory walked a window at a time, the check of every entry against
// the file's length, the stored-name rules and the escaping of names for
// messages. Every entry it yields must be the file's own 20 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "../require.h"
#include "datafile.h"
#include "datafile_reader.h"
#include "file_io.h"
#include "little_endian.h"
#include "terminal_escape.h"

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

    directory_result entries = check_datafile_directory(directory);
    const bool fits = directory.count <= 0 ||
                      datafile_directory_end(static_cast<uint64_t>(directory.count)) <= directory.file_length;
    require(entries.problem == (fits ? directory_problem::none : directory_problem::directory_past_end));
    if (entries.problem != directory_problem::none)
        return 0;

    // Every entry in order, the window refilled as it runs out.
    directory_walk walk = start_directory_walk(file.fd, directory);
    datafile_entry entry;
    size_t i = 0;
    while (next_entry(walk, entry, entries)) {
        const uint8_t *raw = data + datafile_header_size + datafile_entry_size * i;
        require(std::memcmp(entry.name, raw + entry_name_at, datafile_name_size) == 0);
        require(entry.offset == get_u32le(raw + entry_offset_at) && entry.size == get_u32le(raw + entry_size_at));
        require(entry_past_end(entry, size) == (static_cast<uint64_t>(entry.offset) + entry.size > size));
        const std::string name = stored_name(entry);
        require(name.size() <= datafile_name_size && name.find('\0') == std::string::npos);
        (void)stored_name_escapes(name);
        // What a message shows holds no control byte and keeps every printable one.
        const std::string shown = escaped_name(name);
        for (unsigned char byte : shown)
            require(byte >= 0x20 && byte != 0x7F);
        ++i;
    }
    require(entries.problem == directory_problem::none);
    require(i == (directory.count > 0 ? static_cast<size_t>(directory.count) : 0));
    return 0;
}
