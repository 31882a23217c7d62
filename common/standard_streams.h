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
