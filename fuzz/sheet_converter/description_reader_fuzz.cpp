// read_sheet_description on any text; a bank it accepts must be one that a
// GOB file holds exactly.
#include "fuzz_support.h"
#include "sheet_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silence_standard_output();
    const std::string &path = scratch_file(data, size);
    static sheet_canvas canvas = [] {
        sheet_canvas c;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            c.bytes[i] = static_cast<uint8_t>(i * 7);
        return c;
    }();
    gob_bank bank;
    if (read_sheet_description(path, canvas, bank).status == sheet_status::ok)
        check_gob_round_trip(bank);
    return 0;
}
