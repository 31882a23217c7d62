// SPDX-License-Identifier: MIT
// Failure reports of the archive tools: standard error, after whatever
// progress standard output holds, so both stay in order on one terminal.
#pragma once

void report_failure(const char *format, ...) __attribute__((format(printf, 1, 2)));
