// SPDX-License-Identifier: MIT
#include "picture_kind.h"

#include <cstdio>
#include <cstring>

#include "stream_handle.h"

namespace {

enum class kind_use { sheet, lossy, layered, not_read };

struct picture_kind {
    const char *name; // with its article
    kind_use use;
};

bool starts_with(const std::string &bytes, const char *signature, size_t size, size_t at = 0)
{
    return bytes.size() >= at + size && bytes.compare(at, size, signature, size) == 0;
}

// A TGA picture has no signature at its start: its header's colour map type
// (0 or 1), image type (1 to 3 or 9 to 11, colour-mapped, truecolour or
// grey, plain or run-length encoded), a size that is not 0 and a pixel
// depth that TGA knows tell it.
bool is_targa_header(const std::string &bytes)
{
    if (bytes.size() < 18)
        return false;
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned type = byte(2);
    const unsigned depth = byte(16);
    return byte(1) <= 1 && ((type >= 1 && type <= 3) || (type >= 9 && type <= 11)) && (byte(12) | byte(13)) != 0 &&
           (byte(14) | byte(15)) != 0 && (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

// The kind shown by a file's first bytes, or a kind of no name.
picture_kind kind_of(const std::string &bytes)
{
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n", 8))
        return {"a PNG", kind_use::sheet};
    // Manufacturer 10, a version of 0 to 5 and an encoding of 0 or 1.
    if (bytes.size() >= 3 && bytes[0] == 10 && static_cast<unsigned char>(bytes[1]) <= 5 &&
        static_cast<unsigned char>(bytes[2]) <= 1)
        return {"a PCX", kind_use::sheet};
    if (starts_with(bytes, "\xff\xd8\xff", 3))
        return {"a JPEG", kind_use::lossy};
    // WebP may be lossless too.
    if (starts_with(bytes, "RIFF", 4) && starts_with(bytes, "WEBP", 4, 8))
        return {"a WebP", kind_use::not_read};
    if (starts_with(bytes, "gimp xcf", 8))
        return {"a GIMP XCF", kind_use::layered};
    if (starts_with(bytes, "8BPS", 4))
        return {"a Photoshop PSD", kind_use::layered};
    // An Aseprite file's magic number stands after its 4-byte length.
    if (starts_with(bytes, "\xe0\xa5", 2, 4))
        return {"an Aseprite", kind_use::layered};
    // Krita and OpenRaster pictures are ZIP archives of their layers.
    if (starts_with(bytes, "PK\x03\x04", 4))
        return {"a Krita or OpenRaster", kind_use::layered};
    if (starts_with(bytes, "GIF87a", 6) || starts_with(bytes, "GIF89a", 6))
        return {"a GIF", kind_use::not_read};
    if (starts_with(bytes, "BM", 2))
        return {"a BMP", kind_use::not_read};
    if (starts_with(bytes, "II*\0", 4) || starts_with(bytes, "MM\0*", 4))
        return {"a TIFF", kind_use::not_read};
    if (is_targa_header(bytes))
        return {"a TGA", kind_use::not_read};
    return {nullptr, kind_use::not_read};
}

// `path` with the extension of the other sheet kind, where it has that of
// its own.
std::string other_sheet_name(const std::string &path, bool png)
{
    const char *own = png ? ".png" : ".pcx";
    if (path.size() < 4 || path.compare(path.size() - 4, 4, own) != 0)
        return {};
    return path.substr(0, path.size() - 4) + (png ? ".pcx" : ".png");
}

} // namespace

std::string picture_kind_fault(const std::string &path, bool png, const std::string &otherwise)
{
    stream_handle file = open_file(path, "rb");
    if (!file)
        return otherwise;
    char head[18];
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    const picture_kind kind = kind_of(std::string(head, got));
    if (kind.name == nullptr || std::strcmp(kind.name, png ? "a PNG" : "a PCX") == 0)
        return otherwise;
    const std::string is = std::string("it is ") + kind.name + " picture, not a " + (png ? "PNG" : "PCX") + " one\n";
    switch (kind.use) {
    case kind_use::sheet: {
        const std::string other = other_sheet_name(path, png);
        const std::string build = png ? "build without --png" : "build with --png";
        return is + (other.empty() ? build : "rename it to " + other + " and " + build);
    }
    case kind_use::lossy:
        return is + "a lossy kind cannot be built: save the sheet as PCX or PNG";
    case kind_use::layered:
        return is + "a layered kind cannot be built: export the sheet as PCX or PNG";
    case kind_use::not_read:
        break;
    }
    return is + "that kind is not read: save the sheet as PCX or PNG";
}
