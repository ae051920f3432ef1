#include "app/message_store.h"

#include <cstdlib>
#include <cstdio>

MessageRecord messageRecord;

// Not built yet: each operation stops the program loudly.
[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

[[noreturn]] void runSetup() {
    notBuilt("runSetup");
}
