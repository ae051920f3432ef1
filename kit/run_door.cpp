#include "orvo/door.h"

#include <cstdio>
#include <cstring>

#include "door/command_line.h"
#include "door/door_state.h"
#include "kit/session.h"
#include "host/posix_platform.h"
#include "platform/board_log.h"
#include "platform/command_args.h"
#include "platform/descriptors.h"
#include "platform/link_setting.h"
#include "platform/program_exit.h"
#include "sysop/attach_watcher.h"

namespace orvo {
namespace {

constexpr const char* kitSwitches =
    "  /L               local login: the sysop at the keyboard, no caller link\n"
    "  /N<node>         node number (default 1, or the drop file's)\n"
    "  /P<path>         the drop file's folder, over line 2 of the configuration\n"
    "  /H<fd>           inherited descriptor fd (socket or tty) is the caller's link\n"
    "  /U               the caller's terminal is UTF-8\n"
    "  /A               find out at start-up whether the caller's terminal is UTF-8\n"
    "  --attach [NODE]  watch and take over the call on node NODE (default 1)\n"
    "  --help           this summary\n"
    "  --version        the program's name and version\n";

const char* programName(const DoorInfo& info) { return info.program ? info.program : info.name; }

// --version and --help, answered before anything else starts.
bool answerInfo(int argc, char** argv, const DoorInfo& info, int& code) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", programName(info), info.version);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            if (info.help) {
                std::fputs(info.help, stdout);
            } else {
                std::printf("Usage: %s [switches]\n", programName(info));
                if (info.summary) std::fputs(info.summary, stdout);
                std::fputs(kitSwitches, stdout);
            }
        } else {
            continue;
        }
        code = std::fflush(stdout) == 0 ? 0 : 1;
        return true;
    }
    return false;
}

// A long option the door does not know ("--bogus") is a usage error, said on
// standard error with a pointer at --help. Switches with "/" or a single "-"
// are the door's own and never refused: boards pass extra ones.
bool refuseUnknownLongOption(int argc, char** argv, const DoorInfo& info, int& exitCode) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] != '-' || a[2] == '\0') continue;
        if (std::strcmp(a, "--attach") == 0 || std::strcmp(a, "--help") == 0 || std::strcmp(a, "--version") == 0)
            continue;
        // Shown as typed, but only its printable ASCII: a control byte in
        // an argument never reaches the terminal.
        char shown[64];
        std::size_t n = 0;
        for (const char* p = a; *p && n < sizeof shown - 1; ++p)
            shown[n++] = (*p >= ' ' && *p < 127) ? *p : '?';
        shown[n] = '\0';
        std::fprintf(stderr, "%s: unknown option '%s'; '%s --help' lists the options\n", programName(info), shown,
                     programName(info));
        exitCode = exitUsage;
        return true;
    }
    return false;
}

}  // namespace

int runDoor(int argc, char** argv, const DoorInfo& info, DoorBody body) {
    // Before the door opens any descriptor of its own.
    noteInheritedDescriptors();
    int code = 0;
    setBoardLogProgram(programName(info));
    if (answerInfo(argc, argv, info, code)) return code;
    if (argc >= 2 && std::strcmp(argv[1], "--attach") == 0) {
        int node = 1;
        if (argc > 3 || !attachNodeFromArgument(argc == 3 ? argv[2] : nullptr, node)) {
            std::fprintf(stderr, "usage: %s --attach [NODE]   (NODE: 1 to 255)\n", programName(info));
            return 1;
        }
        return runAttachWatcher(node);
    }
    if (refuseUnknownLongOption(argc, argv, info, code)) return code;
    setCommandLine(argc, argv);
    try {
        startPosixPlatform(stdioIsNotCallerLink(environmentKeepsLinkOffStdio()));
        runSession(info, body);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    stopPosixPlatform();
    writeHeldTerminalLines();
    return code;
}

void runSession(const DoorInfo& info, DoorBody body) {
    initDoor();
    if (info.commandWords) info.commandWords();
    // The help screen is answered outside a door folder too.
    if (helpRequested()) showCommandHelp();
    if (info.beforeSession) info.beforeSession();
    doorConfig.configFileName = info.configFile;
    doorConfig.doorName = info.name;
    startDoor();
    if (body) body();
    haltProgram(exitDone);
}

void exitDoor(int code) { haltProgram(code); }

std::string_view commandWord(int i) {
    static Text word;
    word = paramStr(i);
    return word.view();
}

}  // namespace orvo
