// SPDX-License-Identifier: MIT
// The files that the converter writes. Each is written beside the file it
// replaces and renamed over it only once it is complete, so that a failure on
// the way (a full disk) leaves the old file as it was; it takes the old
// file's owner and permissions.
#pragma once

#include <string>

#include "replacement_file.h"
#include "sheet_status.h"
#include "stream_handle.h"

struct sheet_output {
    replacement_file replacement; // discarded unless published
    stream_handle stream;         // writes the new file until finish_sheet_output
};

// Starts the file that will replace `path`. Something there that is not a
// regular file (a FIFO, a directory, a device) is cannot_open.
sheet_result open_sheet_output(const std::string &path, sheet_output &output);

// Writes out and closes the stream and syncs the file to the disk: it is
// complete, but not yet under its name.
sheet_result finish_sheet_output(sheet_output &output);

// Renames the complete file over its name.
sheet_result publish_sheet_output(sheet_output &output);
