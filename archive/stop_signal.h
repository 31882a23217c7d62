// SPDX-License-Identifier: MIT
// A signal that would end the process ends a run at the next safe point
// instead, so that whatever it was writing is removed before it exits.
#pragma once

// Installs the handlers for SIGHUP, SIGINT, SIGTERM and every other signal
// whose default is to end the process, those a fault of the program's own
// raises only for their first delivery; without SA_RESTART, so a blocked
// read or write returns and the run sees the request at once. A signal
// ignored when the program started (as nohup ignores SIGHUP) stays ignored.
// SIGPIPE and SIGXFSZ are ignored: the write they stand for fails instead,
// and is reported.
void catch_stop_signals();

// 0, or the number of the first stop signal received.
int stop_signal();

// The exit status of a run ended by `signal`: 128 + its number.
inline int stop_status(int signal)
{
    return 128 + signal;
}
