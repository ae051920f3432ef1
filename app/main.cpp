// Program entry: "--version" and "--help" answered first, "--attach" next,
// then the POSIX platform and the driver; every end comes back here as
// ProgramExit, and the platform restores the terminal on the way out.
#include <cstdio>
#include <cstring>

#include "sysop/attach_watcher.h"
#include "app/driver.h"
#include "app/program_info.h"
#include "door/command_line.h"
#include "platform/board_log.h"
#include "platform/command_args.h"
#include "platform/link_setting.h"
#include "host/posix_platform.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
    int code = 0;
    if (answerProgramInfo(argc, argv, code)) return code;
    if (argc >= 2 && std::strcmp(argv[1], "--attach") == 0) {
        int node = 1;
        if (argc > 3 || !attachNodeFromArgument(argc == 3 ? argv[2] : nullptr, node)) {
            std::fputs("usage: orvo --attach [NODE]   (NODE: 1 to 255)\n", stderr);
            return 1;
        }
        return runAttachWatcher(node);
    }
    if (refuseUnknownLongOption(argc, argv, code)) return code;
    setCommandLine(argc, argv);
    try {
        startPosixPlatform(stdioIsNotCallerLink(environmentKeepsLinkOffStdio()));
        runProgram();
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    stopPosixPlatform();
    writeHeldTerminalLines();
    return code;
}
