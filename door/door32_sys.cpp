#include "door/door32_sys.h"

#include "term/caller_screen.h"
#include "door/door_state.h"
#include "door/drop_reader.h"
#include "door/drop_text.h"
#include "door/local_messages.h"
#include "support/strings.h"

namespace {

// A remote caller's link is the handle, not a port of the driver's own; the
// driver still knows it as the first port, so ORVO_TELNET1 / ORVO_TELNET
// decide its telnet layer as for any other link.
constexpr uint8_t handlePort = 1;

// A comm type or handle that is no number leaves the link unknown: neither a
// local session nor standard input may be taken for it.
int32_t linkNumber(DropReader& in, const Text& read, const char* what) {
    int32_t value = 0;
    if (plainNumber(read, value)) return value;
    startupFailure("|03i|11nvalid " + Text(what) + " on line " + numberToText(in.lineNumber()) + " of |15" +
                       Text(in.name()) + "|11: |07" + asRead(read) + "\r\n",
                   5);
}

}  // namespace

bool readDoor32Sys(DropReader& in, int32_t& handle) {
    const int32_t commType = linkNumber(in, in.line(), "comm type");
    const Text handleLine = in.line();
    const bool remote = commType == door32Serial || commType == door32Telnet;
    // A local session names no handle: whatever the line holds is not used.
    handle = remote ? linkNumber(in, handleLine, "comm handle") : -1;
    const int32_t baud = in.number();
    in.skip();  // the board's name and version
    callerInfo.userNumber = static_cast<uint16_t>(in.number());
    in.text(callerInfo.realName);
    in.text(callerInfo.handle);
    if (trimSpaces(callerInfo.handle).empty()) callerInfo.handle = callerInfo.realName;
    callerInfo.securityLevel = static_cast<uint16_t>(in.number());
    callerInfo.timeLeftMinutes = static_cast<int16_t>(in.number());
    in.skip();  // emulation: the door speaks ANSI whatever the board says
    const auto node = static_cast<uint8_t>(in.number());
    if (!sessionState.nodeSwitchGiven && node != 0) setCallerNode(node);

    // The comm type alone says whether a caller is on a line: a telnet
    // board's speed of 0 is no local session.
    if (!remote) {
        callerInfo.comPort = 0;
        callerInfo.callerBaud = 0;
        callerInfo.portBaud = 0;
        callerScreen.localMode = true;
        return false;
    }
    callerInfo.comPort = handlePort;
    callerInfo.callerBaud = baud;
    // A speed of 0 leaves the line as the board set it.
    callerInfo.portBaud = baud;
    return true;
}
