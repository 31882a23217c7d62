// SPDX-License-Identifier: MIT
// The datafile: a count, a directory of 20-byte entries, then the members'
// bytes back to back. Every integer is little-endian and handled byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t datafile_header_size = 4;

constexpr std::size_t datafile_name_size = 12;
constexpr std::size_t entry_name_at = 0;
constexpr std::size_t entry_offset_at = 12;
constexpr std::size_t entry_size_at = 16;
constexpr std::size_t datafile_entry_size = 20;
static_assert(entry_name_at + datafile_name_size == entry_offset_at, "name is followed by offset");
static_assert(entry_offset_at + 4 == entry_size_at, "offset is followed by size");
static_assert(entry_size_at + 4 == datafile_entry_size, "a directory entry is 20 bytes");

// Offsets and sizes are 32-bit, so no member may end past this byte count.
constexpr std::uint64_t datafile_max_length = 0xFFFFFFFFu;

struct datafile_entry {
    unsigned char name[datafile_name_size]; // NUL-padded; unterminated when 12 bytes long
    std::uint32_t offset;                   // from the start of the datafile
    std::uint32_t size;
};

// The bytes of the header and the whole directory, as they stand at the front
// of the file.
std::vector<unsigned char> encode_datafile_directory(const std::vector<datafile_entry> &entries);

int32_t decode_datafile_count(const unsigned char header[datafile_header_size]);
// `bytes` holds entries.size() × 20 bytes.
void decode_datafile_entries(const unsigned char *bytes, std::vector<datafile_entry> &entries);

// The name bytes up to the first NUL, or all 12.
std::string stored_name(const datafile_entry &entry);

// True for a name that starts with "/" or has a ".." component, so that
// creating it relative to the current directory would land outside it.
bool stored_name_escapes(const std::string &name);

// The directory length in bytes for `count` entries, in a type wide enough
// that no count overflows it.
std::uint64_t datafile_directory_end(std::uint64_t count);
