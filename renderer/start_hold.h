// SPDX-License-Identifier: MIT
// Holds the threads that MLT's code makes on the calling thread until it
// releases them, so that a consumer's thread cannot get ahead of the start
// that makes it (see start_hold.cpp).
#pragma once

void hold_new_threads();
void release_new_threads();
