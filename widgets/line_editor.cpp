#include "widgets/line_editor.h"

#include <cstdlib>
#include <cstdio>

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

Text editLine(const Text& initial, uint8_t maxLength) {
    notBuilt("editLine");
}
