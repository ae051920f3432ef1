// File presence tests and the retrying shared open.
#pragma once

#include "platform/files.h"
#include "support/short_string.h"

bool fileExists(const Text& name);
bool fileExistsBySearch(const Text& name);
// Opens the bound text file for reading, retrying 1 ms apart while another
// program holds it; after 5000 failures "Error accessing file!" and exit 0.
// Leaves the program-wide open mode at read/write, deny none.
void resetWithRetry(TextFile& file);
