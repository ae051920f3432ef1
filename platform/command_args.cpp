/*
 * Keeps the process arguments for lookup by number. Only the argv pointer is stored, so the array
 * must outlive every lookup.
 */
#include "platform/command_args.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {
int argCount = 0;
char** argValues = nullptr;
}

void setCommandLine(int argc, char** argv) {
    argCount = argc;
    argValues = argv;
}

int paramCount() { return argCount > 0 ? argCount - 1 : 0; }

std::string_view paramWhole(int i) {
    // Index 0 gives an empty view here, unlike paramStr.
    if (i <= 0 || i >= argCount || !argValues || !argValues[i]) return {};
    return argValues[i];
}

Text paramStr(int i) {
    if (i == 0) {
        // The program's own full path, as the system reports it.
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        // readlink adds no terminator, so the returned length bounds the path; on failure argv[0]
        // is used.
        if (n > 0) return Text(std::string_view(path, static_cast<size_t>(n)));
        return argValues && argCount > 0 ? Text(argValues[0]) : Text();
    }
    if (i < 0 || i >= argCount || !argValues) return Text();
    return Text(argValues[i]);
}
