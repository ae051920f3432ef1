// The caller, as the board's drop file (or the local login) names them.
#pragma once

#include <string_view>

namespace orvo {

// How the caller reaches the door.
enum class LinkKind {
    local,       // the sysop at the keyboard (/L, or a drop file's local session)
    stdio,       // the door's standard input and output (a pty or socket)
    descriptor,  // an inherited descriptor (/H, fd:, a DOOR32.SYS handle)
    serial,      // a serial line (device:)
    listener,    // the door's own loopback listener (listen:)
};

struct Caller {
    std::string_view realName;
    // The name the door shows as a posting's author: the handle where the
    // drop file has one, else the real name; "SysOp" for the local login.
    std::string_view handle;
    std::string_view location;
    int node = 1;
    int userNumber = 0;
    int securityLevel = 0;
    LinkKind link = LinkKind::local;
    // The caller's terminal takes UTF-8 (/U, or found so by /A): the kit
    // converts both ways; the door itself always works in CP437.
    bool utf8 = false;
};

// The caller of this session (valid once the session has started; the
// texts stay valid for the whole call).
Caller caller();

// Minutes the caller has left (the time limit counted from the start).
int minutesLeft();

// The sysop's and the board's names from the configuration file.
std::string_view sysopName();
std::string_view boardName();

}  // namespace orvo
