// SPDX-License-Identifier: MIT
// Descriptors 0, 1 and 2 open before a program opens anything: a closed one
// would be handed to the first file opened, which would then receive the
// program's messages or be read as its input.
#pragma once

// Opens /dev/null onto each of 0, 1 and 2 that is closed, the other way
// round (standard input for writing only, the others for reading only), so
// that using it still fails as on a closed descriptor; false when one could
// not be opened there.
bool open_standard_streams();

// Lost standard output (a full disk, a closed descriptor) fails the run:
// messages that no one gets are no success.

// Notes whether a write to standard output has failed, keeping the errno of
// the first failure; call it after writing there.
void note_standard_output();

// True once a write to standard output has failed: the run then ends, and
// finish_standard_output() says why.
bool standard_output_failed();

// Writes out what standard output holds; false when any of it was lost.
bool flush_standard_output();

// Once standard output has failed, says so on standard error as every
// program does, "<program>: standard output: <reason>", and returns true;
// returns false, saying nothing, while it has not.
bool report_lost_standard_output(const char *program);

// Flushes and closes standard output at the end of a run: `status`, or
// `failure_status` after report_lost_standard_output() when any of it was
// lost.
int finish_standard_output(const char *program, int status, int failure_status);
