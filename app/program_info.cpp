/*
 * Looks through the command line for long options: one function prints the version or the usage
 * text to standard output, the other reports an unknown option on standard error. Both stop at the
 * first argument they act on, set exitCode and return true; otherwise they return false and leave
 * exitCode as it was. The second passes over the options the first answers, so neither needs the
 * other to have run.
 */
#include "app/program_info.h"

#include <cstdio>
#include <cstring>

#include "app/version.h"

namespace {

// Printed with fputs rather than as a format, so a percent sign here needs no doubling. A new
// option with two dashes must also be named in refuseUnknownLongOption, which refuses it
// otherwise.
constexpr const char* usageText =
    "Usage: orvo [INIT] [/L] [/N<node>] [/P<path>] [/H<fd>] [/U] [/A] [/?]\n"
    "  or:  orvo --attach [NODE]\n"
    "  or:  orvo --help | --version\n"
    "A bulletin-board door: callers read the message the previous caller left\n"
    "and may leave the next one. Run it in the door's folder (orvo.cfg, orvo.ans,\n"
    "top.ans, bottom.ans, orvo.dat); the board's drop file names the caller.\n"
    "\n"
    "  INIT             setup mode: asks for the bulletin file's path and writes\n"
    "                   a fresh orvo.dat (any letter case)\n"
    "  /L               local login: the sysop at the keyboard, no caller link\n"
    "  /N<node>         node number (VIVID<node>.SYS, DORINFO<node>.DEF; default 1)\n"
    "  /P<path>         the drop file's folder, over line 2 of orvo.cfg\n"
    "  /H<fd>           inherited descriptor fd (socket or tty) is the caller's link\n"
    "  /U               the caller's terminal is UTF-8\n"
    "  /A               find out at start-up whether the caller's terminal is UTF-8\n"
    "  /?               the door's own help screen\n"
    "                   (\"-\" works as the prefix of a switch as well as \"/\")\n"
    "  --attach [NODE]  watch and take over the call on node NODE (default 1)\n"
    "  --help           this summary\n"
    "  --version        the program's name and version\n"
    "\n"
    "Drop-file kinds (orvo.cfg line 1): 1 VIVID<node>.SYS, 2 DORINFO<node>.DEF,\n"
    "3 DOOR.SYS, 4 DOOR32.SYS.\n"
    "\n"
    "Environment:\n"
    "  ORVO_LINK<n>, ORVO_LINK      the caller's link for COM port n, or for every\n"
    "                               port: stdio (the default), fd:<n>,\n"
    "                               device:<path>, listen:<tcp port>\n"
    "  ORVO_TELNET<n>, ORVO_TELNET  1: the link speaks telnet; 0: raw (on by\n"
    "                               default only for listen:)\n"
    "\n"
    "Exit codes: 0 done, 1 no orvo.cfg, 2 bad orvo.cfg, 4 no drop file, 5 the\n"
    "caller's link cannot be opened, 10 carrier lost, 64 an unknown option,\n"
    "69 sysop kick.\n"
    "The manual page orvo(1) has the details and examples.\n";

}  // namespace

bool answerProgramInfo(int argc, char** argv, int& exitCode) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", ORVO_PROGRAM_NAME, ORVO_VERSION);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usageText, stdout);
        } else {
            continue;
        }
        // The flush pushes the buffered text out now, so a write that fails here gives exit code
        // 1.
        exitCode = std::fflush(stdout) == 0 ? 0 : 1;
        return true;
    }
    return false;
}

bool refuseUnknownLongOption(int argc, char** argv, int& exitCode) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The tests run left to right and stop at the terminator, so an empty argument or a lone
        // "-" is not read past its end. Single-dash switches and a bare "--" are passed over.
        if (a[0] != '-' || a[1] != '-' || a[2] == '\0') continue;
        // Whole words are compared, so "--attach=2" is refused.
        if (std::strcmp(a, "--attach") == 0 || std::strcmp(a, "--help") == 0 || std::strcmp(a, "--version") == 0)
            continue;
        // Shown as typed, but only its printable ASCII: a control byte in
        // an argument never reaches the terminal.
        char shown[64];
        std::size_t n = 0;
        // Takes at most 63 characters, which leaves room for the terminator; a tab becomes '?'.
        for (const char* p = a; *p && n < sizeof shown - 1; ++p)
            shown[n++] = (*p >= ' ' && *p < 127) ? *p : '?';
        shown[n] = '\0';
        std::fprintf(stderr, "orvo: unknown option '%s'; 'orvo --help' lists the options\n", shown);
        exitCode = usageErrorCode;
        return true;
    }
    return false;
}
