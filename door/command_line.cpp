#include "door/command_line.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

void parseCommandLine() {
    notBuilt("parseCommandLine");
}

[[noreturn]] void showCommandHelp() {
    notBuilt("showCommandHelp");
}
