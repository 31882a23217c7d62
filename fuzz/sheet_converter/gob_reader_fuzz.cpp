// read_gob on any bytes; a bank it accepts must survive write_gob unchanged
// and lay out on the sheet without drawing outside it.
#include <cstdio>

#include "fuzz_support.h"
#include "gob_bank.h"
#include "sheet_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fmemopen refuses an empty buffer; read_gob does not read one anyway.
    static char empty[1];
    FILE *in = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : fmemopen(empty, 1, "rb");
    if (in == nullptr)
        return 0;
    gob_bank bank;
    sheet_result result = read_gob(in, bank, size);
    std::fclose(in);
    if (result.status != sheet_status::ok || bank.num_images < 0)
        return 0;
    check_gob_round_trip(bank);
    const sheet_layout layout = lay_out_sheet(bank);
    sheet_canvas canvas;
    draw_sheet_images(bank, layout.placements, canvas);
    return 0;
}
