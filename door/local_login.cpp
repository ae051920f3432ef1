/*
 * Fills callerInfo from one console prompt instead of a drop file: the typed name goes into the
 * record, fixed values complete it, and the session is marked local. doorConfig.sysopName must be
 * set beforehand, as the prompt shows it and an empty answer uses it.
 */
#include "door/local_login.h"

#include "term/caller_screen.h"
#include "door/door_state.h"
#include "door/local_messages.h"
#include "sysop/console.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "support/strings.h"

namespace {

// Dark grey: a small dot, a dash, 74 horizontal line characters, a dash and a
// small dot (CP437 bytes 249 and 196).
Text ruleLine() {
    Text t("|08");
    t += static_cast<char>(249);
    t += '-';
    // 74 and the two dots and two dashes make 78 visible columns; localMessage consumes the |08 as
    // a colour.
    t += repeatChar(static_cast<char>(196), 74);
    t += '-';
    t += static_cast<char>(249);
    t += "\r\n";
    return t;
}

}  // namespace

void localLogin() {
    console.clrScr();
    localMessage(ruleLine());
    localMessage("  |07l|15ocal |07l|15ogin\r\n");
    localMessage(ruleLine());
    console.write("\r\n");
    localMessage("|15e|07nter |15y|07our |15n|07ame |08(|07or <enter> for |15" + doorConfig.sysopName + "|08\r\n");
    localMessage(":|07");

    Text typed;
    ioCheck(platform().readConsoleLine(typed, 255), "");
    if (typed.empty())
        callerInfo.realName = doorConfig.sysopName;
    else
        callerInfo.realName = typed;

    callerInfo.userNumber = 1;
    callerInfo.handle = "SysOp";
    callerInfo.location = "Somewhere";
    callerInfo.timeLeftMinutes = 999;
    callerInfo.comPort = 0;
    callerInfo.callerBaud = 0;
    callerInfo.portBaud = 0;
    callerInfo.phoneNumber = "(000)000-0000";
    callerInfo.birthDate = "01/01/80";
    // Set directly, because the port and speed test in readDropFile does not run here.
    callerScreen.localMode = true;
}
