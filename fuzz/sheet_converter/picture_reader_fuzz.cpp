// SPDX-License-Identifier: MIT
// read_sheet_picture on any file. A picture it accepts fills every byte of a
// canvas of its size, whatever the canvas held before, and the picture that
// write_sheet_picture makes of that canvas reads back to it.
#include "fuzz_support.h"
#include "sheet_picture.h"
#include "stream_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = scratch_file(data, size);
    // Two canvases that start out different must end the same when every
    // byte has been overwritten.
    static sheet_canvas zeros;
    static sheet_canvas ones;
    zeros.bytes.assign(sheet_canvas_size, 0x00);
    ones.bytes.assign(sheet_canvas_size, 0xff);
    const sheet_result first = read_sheet_picture(path, zeros);
    const sheet_result second = read_sheet_picture(path, ones);
    require(first.status == second.status);
    require(first.status == sheet_status::ok || first.status == sheet_status::bad_input);
    if (first.status != sheet_status::ok)
        return 0;
    require(zeros.width == ones.width && zeros.height == ones.height);
    require(zeros.width >= 1 && zeros.height >= 1 && zeros.width <= sheet_max_side && zeros.height <= sheet_max_side);
    require(zeros.bytes.size() == sheet_pixel_count(zeros));
    require(zeros.bytes == ones.bytes);

    const std::string &written = scratch_file(nullptr, 0, 1);
    stream_handle out = open_file(written, "wb");
    require(out && write_sheet_picture(out.get(), zeros, nullptr).status == sheet_status::ok);
    require(close_written_file(out).status == sheet_status::ok);
    ones.bytes.assign(sheet_canvas_size, 0xff);
    require(read_sheet_picture(written, ones).status == sheet_status::ok);
    require(ones.width == zeros.width && ones.height == zeros.height && ones.bytes == zeros.bytes);
    return 0;
}
