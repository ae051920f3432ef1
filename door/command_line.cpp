#include "door/command_line.h"

#include "term/caller_screen.h"
#include "door/caller_handle.h"
#include "door/config_file.h"
#include "door/door_state.h"
#include "door/local_messages.h"
#include "platform/command_args.h"
#include "sysop/console.h"
#include "platform/program_exit.h"
#include "support/strings.h"
#include "term/output.h"

namespace {

constexpr int maxParams = 15;

// Parameter i of the command line, upper-cased and cut to 35 characters.
ShortString<35> paramEntry(int i) { return upperCase(paramStr(i)); }

// Characters from position `from` (counted from 1) to the end of the entry.
Text restOf(const ShortString<35>& entry, int from) {
    Text rest;
    for (int i = from; i <= entry.length(); ++i) rest.append(static_cast<char>(entry.at(i)));
    return rest;
}

// The parameters read as switches: those past the table are ignored.
int switchCount() {
    const int count = paramCount();
    return count > maxParams ? maxParams : count;
}

bool isSwitch(const ShortString<35>& entry) {
    return entry.length() >= 2 && (entry.at(1) == '-' || entry.at(1) == '/');
}

// The descriptor of "/H<n>" (rest: what follows the "H"). Only a plain
// decimal number names one; "/H" alone or with anything else names none and
// is ignored, so a mistyped switch never hands the link to standard input by
// accident.
bool handleOfSwitch(const Text& rest, int32_t& fd) {
    if (rest.empty() || rest.length() > 9 || !isAllDigits(rest)) return false;
    fd = textToNumber(rest);
    return true;
}

// "/H<n>": descriptor n is the caller's link.
void takeHandleSwitch(const Text& rest) {
    int32_t fd = 0;
    if (!handleOfSwitch(rest, fd)) return;
    sessionState.handleSwitchGiven = true;
    takeCallerHandle(fd);
}

void writePlainLine(const char* text) {
    console.write(text);
    console.write("\r\n");
}

}  // namespace

void parseCommandLine() {
    sessionState.localLoginRequested = false;
    callerScreen.localMode = false;
    sessionState.nodeSwitchGiven = false;
    sessionState.handleSwitchGiven = false;
    setCallerCharset(CallerCharset::cp437);
    sessionState.askCharset = false;

    const int count = switchCount();
    ShortString<35> entries[maxParams + 1];
    for (int i = 1; i <= count; ++i) entries[i] = paramEntry(i);

    setCallerNode(1);
    for (int i = 1; i <= count; ++i) {
        const ShortString<35>& entry = entries[i];
        if (isSwitch(entry)) {
            switch (entry.at(2)) {
            case 'P': {
                // The folder as typed, whole: neither cut to the entry's
                // length nor upper-cased.
                const std::string_view typed = paramWhole(i);
                // A path longer than the system allows is said where the
                // drop file's name is made.
                startLines[2] = typed.size() > 2 ? typed.substr(2) : std::string_view();
                break;
            }
            case 'L': sessionState.localLoginRequested = true; break;
            case 'N':
                setCallerNode(static_cast<uint8_t>(textToNumber(restOf(entry, 3))));
                sessionState.nodeSwitchGiven = true;
                break;
            case 'H': takeHandleSwitch(restOf(entry, 3)); break;
            case 'U': setCallerCharset(CallerCharset::utf8); break;
            case 'A': sessionState.askCharset = true; break;
            case '?': showCommandHelp();
            default: break;  // other letters are ignored
            }
        }
        if (callerInfo.nodeNumber == 0) setCallerNode(1);
    }

    endInBackslash(startLines[2]);
}

bool stdioIsNotCallerLink(bool environmentOffStdio) {
    if (upperCase(paramStr(1)) == "INIT") return true;
    const int count = switchCount();
    bool handleNamed = false, otherHandle = false;
    for (int i = 1; i <= count; ++i) {
        const ShortString<35> entry = paramEntry(i);
        if (!isSwitch(entry)) continue;
        if (entry.at(2) == 'L' || entry.at(2) == '?') return true;
        int32_t fd = 0;
        if (entry.at(2) == 'H' && handleOfSwitch(restOf(entry, 3), fd)) {  // the last valid /H wins
            handleNamed = true;
            otherHandle = fd != 0 && fd != 1;
        }
    }
    return handleNamed ? otherHandle : environmentOffStdio;
}

bool helpRequested() {
    const int count = switchCount();
    for (int i = 1; i <= count; ++i) {
        const ShortString<35> entry = paramEntry(i);
        if (isSwitch(entry) && entry.at(2) == '?') return true;
    }
    return false;
}

void showCommandHelp() {
    localMessage("\r\n");
    localMessage("|08[|11c|03ommand |11l|03ine |11h|03elp|08]\r\n");
    localMessage("\r\n");
    localMessage(" |07usage: |11" + paramStr(0) + " |03[|08{|11-/|08}|03][|11command|03][|11paramaters|03]\r\n");
    localMessage("\r\n");
    localMessage(" |07note: both \"/\" and \"-\" will work as the command line prefix\r\n");
    localMessage("\r\n");
    console.textAttr = static_cast<uint8_t>((console.textAttr & 0x70) | 7);
    writePlainLine(" Paramaters:");
    writePlainLine("");
    writePlainLine("   /L               : local mode (no modem i/o)");
    writePlainLine("   /N<node #>       : load node <node #>");
    writePlainLine("   /P<path>         : specify drop file path");
    writePlainLine("   /?               : this help screen");
    writePlainLine("   /H<handle>       : use an open handle as the caller's link");
    writePlainLine("   /U               : the caller's terminal is UTF-8");
    writePlainLine("   /A               : ask the caller's terminal for UTF-8");
    writePlainLine("");
    haltProgram(0);
}
