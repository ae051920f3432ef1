// File presence tests and the retrying shared open.
#pragma once

#include "platform/files.h"
#include "support/short_string.h"

bool fileExists(const Text& name);
bool fileExistsBySearch(const Text& name);
bool fileExistsBySearch(const char* name, std::size_t n);
// Opens the bound text file for reading, retrying 1 ms apart while another
// program holds it under its lock; after 5000 tries "Error accessing file!"
// (on the local console and in the board's log, naming the file) and exit 0.
// Any other failure (no permission, out of descriptors, ...) is not retried:
// it is the run-time error naming the file and the system's reason at once,
// as is a FIFO or a device under the name (notAFileError). Leaves the
// program-wide open mode at read/write, deny none.
void resetWithRetry(TextFile& file);

// The run-time error (access denied) for a file name that denotes a FIFO or
// a device: the report names the file and says what it is.
[[noreturn]] void notAFileError(const char* name);
// notAFileError when the name denotes a FIFO, a device or a socket; nothing
// for a file, a folder or a missing name.
void refuseSpecialFile(const Text& name);
