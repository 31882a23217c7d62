// SPDX-License-Identifier: MIT
// A signal that would end the process ends a run at the next safe point
// instead: the handler only notes it, and the program's own loop reads the
// note, so that whatever the run was writing is finished or removed.
#pragma once

// Which signals stop a run, and what a second one does.
struct stop_signal_choice {
    // Only SIGHUP, SIGINT and SIGTERM, the signals a terminal, a user or a
    // job runner sends to end a program; otherwise every signal whose
    // default is to end the process.
    bool only_hup_int_term = false;
    // A second stop signal ends the process at once with that signal's
    // default action, also while the program is inside a long library call.
    // A repeat within second_signal_grace_ms of the first is not a second:
    // timeout(1) sends SIGTERM to the process and then to its process group,
    // so both arrive together.
    bool second_ends_process = false;
};

constexpr long second_signal_grace_ms = 1000;

// Installs the handlers; without SA_RESTART, so a blocked read or write
// returns with EINTR and the run sees the request at once. A signal ignored
// when the program started (as nohup ignores SIGHUP) stays ignored, and a
// handler already there (a sanitizer's) stays too. SIGPIPE and SIGXFSZ are
// ignored: the write they stand for fails instead, and is reported. Of the
// wider set, the signals that also mark a fault of the program itself
// (SIGSEGV, SIGBUS, ...) are caught only for their first delivery.
void catch_stop_signals(const stop_signal_choice &choice = stop_signal_choice());

// 0, or the number of the first stop signal received.
int stop_signal();

// The exit status of a run ended by `signal`: 128 + its number.
inline int stop_status(int signal)
{
    return 128 + signal;
}
