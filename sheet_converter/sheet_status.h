// SPDX-License-Identifier: MIT
// What an operation of the converter reports back to the driver, which turns
// it into a message naming the file.
#pragma once

#include <string>

enum class sheet_status {
    ok,
    cannot_open,  // the file could not be opened or created
    bad_input,    // the content is damaged or is not what it must be; reason says how
    too_large,    // the content is sound but holds more than the caller allows
    parse_error,  // the description reader has printed its own message
    read_failed,  // the system failed a read; reason is its text
    write_failed, // the system failed a write, flush or close; reason is its text
};

struct sheet_result {
    sheet_status status = sheet_status::ok;
    std::string reason;
};

inline sheet_result sheet_ok()
{
    return {};
}

inline sheet_result sheet_failure(sheet_status status, std::string reason = {})
{
    return {status, std::move(reason)};
}
