// read_sheet_picture and load_sheet_palette on any file.
#include "fuzz_support.h"
#include "sheet_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = scratch_file(data, size);
    sheet_canvas canvas;
    read_sheet_picture(path, canvas);
    if (canvas.bytes.size() != sheet_canvas_size)
        __builtin_trap();
    load_sheet_palette(path);
    return 0;
}
