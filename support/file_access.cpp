#include "support/file_access.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

bool fileExists(const Text& name) {
    notBuilt("fileExists");
}

bool fileExistsBySearch(const Text& name) {
    notBuilt("fileExistsBySearch");
}

void resetWithRetry(TextFile& file) {
    notBuilt("resetWithRetry");
}
