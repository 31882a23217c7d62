// SPDX-License-Identifier: MIT
// The report of one device, and the list of devices the library gives.
#pragma once

#include <string>
#include <vector>

// Where a report ended: its exit status, and whether standard output failed,
// which ends the run at once.
struct report_end {
    int status = 0;
    bool output_failed = false;
};

// Opens the device (the default one when `name` is null), makes a context on
// it current and prints the report, each line as soon as its value is known.
// A default device that cannot be opened is "No default audio device
// available." on standard output, a named one a message on standard error.
report_end report_device(const char *name);

// The devices the library lists: every output device with
// ALC_ENUMERATE_ALL_EXT, else those of ALC_ENUMERATION_EXT, else none.
// `list_key` is the name of the query the names came from.
std::vector<std::string> listed_devices(const char *&list_key);
