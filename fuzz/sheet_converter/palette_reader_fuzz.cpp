// SPDX-License-Identifier: MIT
// load_sheet_palette on any file: a palette exactly when the byte 769 bytes
// before the end is 12, and then the file's last 768 bytes unchanged.
#include <algorithm>
#include <optional>

#include "fuzz_support.h"
#include "sheet_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = scratch_file(data, size);
    const std::optional<sheet_palette> palette = load_sheet_palette(path);
    const bool marked = size >= sheet_palette_size + 1 && data[size - sheet_palette_size - 1] == pcx_palette_marker;
    require(palette.has_value() == marked);
    if (palette)
        require(std::equal(palette->rgb.begin(), palette->rgb.end(), data + size - sheet_palette_size));
    return 0;
}
