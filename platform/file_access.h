// File presence tests and the retrying shared open.
#pragma once

#include "platform/files.h"
#include "support/short_string.h"

bool fileExists(const Text& name);
bool fileExistsBySearch(const Text& name);
// Opens the bound text file for reading, retrying 1 ms apart while another
// program holds it; after 5000 failures "Error accessing file!" and exit 0.
// A FIFO or a device under the name is not retried: it is the run-time error
// of notAFileError at once. Leaves the program-wide open mode at read/write,
// deny none.
void resetWithRetry(TextFile& file);

// The run-time error (access denied) for a file name that denotes a FIFO or
// a device: the report names the file and says what it is.
[[noreturn]] void notAFileError(const char* name);
// notAFileError when the name denotes a FIFO, a device or a socket; nothing
// for a file, a folder or a missing name.
void refuseSpecialFile(const Text& name);
