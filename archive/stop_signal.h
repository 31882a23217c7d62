// SPDX-License-Identifier: MIT
// SIGINT and SIGTERM end a run at the next safe point, so that whatever it
// was writing is removed before it exits.
#pragma once

// Installs the handlers; without SA_RESTART, so a blocked read or write
// returns and the run sees the request at once.
void catch_stop_signals();

// 0, or the number of the first stop signal received.
int stop_signal();

// The exit status of a run ended by `signal`: 128 + its number.
inline int stop_status(int signal)
{
    return 128 + signal;
}
