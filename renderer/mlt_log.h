// SPDX-License-Identifier: MIT
// MLT's log, which carries names and values from the project (a clip MLT
// cannot load, a file a consumer cannot open), printed as the renderer's own
// messages are: every name escaped for the terminal.
#pragma once

// Routes MLT's log here for the rest of the process. Each message is printed
// as MLT prints it, by the level set with mlt_log_set_level(), but escaped.
void route_mlt_log();

// Whether standard error is kept aside now, and so escaped as a whole later.
bool standard_error_kept_aside();

// While it lives, whatever is printed on standard error (MLT's producer for
// command lines prints the clips it cannot load there itself, past the log)
// is kept aside; when it ends, it is printed escaped, line by line, in the
// order it came. Without a place to keep it, standard error stays as it is.
struct escaped_standard_error {
    int saved = -1; // standard error itself
    int kept = -1;  // where its text is kept meanwhile

    escaped_standard_error();
    ~escaped_standard_error();
    escaped_standard_error(const escaped_standard_error &) = delete;
    escaped_standard_error &operator=(const escaped_standard_error &) = delete;
};
