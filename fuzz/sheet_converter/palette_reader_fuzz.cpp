// SPDX-License-Identifier: MIT
// load_sheet_palette on any file. A file whose byte 769 from the end is 12
// and that starts with no signature gives its last 768 bytes unchanged; any
// other outcome is a palette or bad_input, never a failure of the system,
// and a palette the file accepts is the same when read again over another.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "palette_file.h"

namespace {

bool starts_with(const uint8_t *data, size_t size, const char *signature)
{
    const size_t length = std::strlen(signature);
    return size >= length && std::memcmp(data, signature, length) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = scratch_file(data, size);
    sheet_palette first;
    first.rgb.fill(0x00);
    const sheet_result result = load_sheet_palette(path, first);
    require(result.status == sheet_status::ok || result.status == sheet_status::bad_input);
    const bool signed_kind = starts_with(data, size, "\x89PNG\r\n\x1a\n") || starts_with(data, size, "JASC-PAL") ||
                             starts_with(data, size, "GIMP Palette");
    const bool marked = size >= sheet_palette_size + 1 && data[size - sheet_palette_size - 1] == pcx_palette_marker;
    if (!signed_kind && marked) {
        require(result.status == sheet_status::ok);
        require(std::equal(first.rgb.begin(), first.rgb.end(), data + size - sheet_palette_size));
    }
    if (!signed_kind && !marked && size == sheet_palette_size)
        require(result.status == sheet_status::ok && std::equal(first.rgb.begin(), first.rgb.end(), data));
    if (!signed_kind && !marked && size != sheet_palette_size && size != sheet_palette_size + 4)
        require(result.status == sheet_status::bad_input);
    if (result.status == sheet_status::ok) {
        sheet_palette second;
        second.rgb.fill(0xff);
        require(load_sheet_palette(path, second).status == sheet_status::ok && second.rgb == first.rgb);
    }
    return 0;
}
