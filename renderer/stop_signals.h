// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM and SIGHUP during a render: the first one asks the wait to
// stop the consumer cleanly, so that its output is complete up to there.
#pragma once

// Installs the handlers; each only notes the signal.
void catch_stop_signals();

// The first stop signal caught, 0 while there is none.
int stop_signal();

// Gives the signals their default actions again, so that another one ends
// the process at once while the consumer is being stopped.
void release_stop_signals();

// The exit status for a run that a signal stopped: 128 plus its number.
int stop_status(int signal_number);
