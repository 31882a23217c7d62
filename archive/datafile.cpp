// SPDX-License-Identifier: MIT
#include "datafile.h"

#include <cstring>

#include "little_endian.h"

std::uint64_t datafile_directory_end(std::uint64_t count)
{
    // Also gives the place of the entry with index count: entry 3 starts at 4 + 20 × 3 = 64.
    return datafile_header_size + datafile_entry_size * count;
}

std::vector<unsigned char> encode_datafile_directory(const std::vector<datafile_entry> &entries)
{
    std::vector<unsigned char> bytes(datafile_directory_end(entries.size()));
    put_u32le(bytes.data(), static_cast<std::uint32_t>(entries.size()));
    unsigned char *at = bytes.data() + datafile_header_size;
    for (const datafile_entry &entry : entries) {
        std::memcpy(at + entry_name_at, entry.name, datafile_name_size);
        put_u32le(at + entry_offset_at, entry.offset);
        put_u32le(at + entry_size_at, entry.size);
        at += datafile_entry_size;
    }
    return bytes;
}

int32_t decode_datafile_count(const unsigned char header[datafile_header_size])
{
    return get_i32le(header);
}

void decode_datafile_entries(const unsigned char *bytes, std::vector<datafile_entry> &entries)
{
    for (datafile_entry &entry : entries) {
        std::memcpy(entry.name, bytes + entry_name_at, datafile_name_size);
        entry.offset = get_u32le(bytes + entry_offset_at);
        entry.size = get_u32le(bytes + entry_size_at);
        bytes += datafile_entry_size;
    }
}

std::string stored_name(const datafile_entry &entry)
{
    std::size_t length = 0;
    // The length is tested first, since a name of 12 bytes has no NUL to stop at.
    while (length < datafile_name_size && entry.name[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char *>(entry.name), length);
}

bool stored_name_escapes(const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = name.find('/', start);
        std::size_t end = slash == std::string::npos ? name.size() : slash;
        // Compares whole components only: "a/../b" is caught at its second part, while "..a"
        // passes. A trailing slash leaves an empty last component, which matches nothing.
        if (name.compare(start, end - start, "..") == 0)
            return true;
        if (slash == std::string::npos)
            return false;
        start = slash + 1;
    }
}
