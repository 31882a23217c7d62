// SPDX-License-Identifier: MIT
// Datafile bytes laid out by hand for the tests, independent of the code
// under test, and small helpers for files the tests make.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct fixture_member {
    std::string name;
    std::string contents;
};

inline std::string le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return bytes;
}

inline std::string entry_bytes(const std::string &name, std::uint32_t offset, std::uint32_t size)
{
    std::string field = name.substr(0, 12);
    field.resize(12, '\0');
    return field + le32(offset) + le32(size);
}

// A datafile as the builder lays it out: members back to back after the directory.
inline std::string datafile_bytes(const std::vector<fixture_member> &members)
{
    std::string head = le32(static_cast<std::uint32_t>(members.size()));
    std::string data;
    std::uint32_t position = static_cast<std::uint32_t>(4 + 20 * members.size());
    for (const fixture_member &member : members) {
        head += entry_bytes(member.name, position, static_cast<std::uint32_t>(member.contents.size()));
        position += static_cast<std::uint32_t>(member.contents.size());
        data += member.contents;
    }
    return head + data;
}

// Repeatable bytes that differ from member to member.
inline std::string pattern_bytes(std::size_t length, std::uint32_t seed)
{
    std::string bytes(length, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char &byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFFu);
    }
    return bytes;
}

// An argv for `text` (the program's name first), ending in a null pointer;
// its words point into `text`.
inline std::vector<char *> argv_of(std::vector<std::string> &text)
{
    std::vector<char *> argv;
    for (std::string &word : text)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// Creates (or extends) a file to `length` without writing data: a hole.
bool make_sparse_file(const std::string &path, std::uint64_t length);

// Reads `length` bytes at `offset`; empty on failure.
std::string read_at(const std::string &path, std::uint64_t offset, std::size_t length);

std::uint64_t file_length(const std::string &path);
