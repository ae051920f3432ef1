/*
 * Tells a door who is calling, over what link, with how much time left, and whose board it is.
 * Nothing is kept here: each call reads the session's shared state anew.
 */
#include "orvo/caller.h"

#include "term/caller_screen.h"
#include "door/door_state.h"
#include "input/time_limit.h"
#include "platform/link_setting.h"
#include "platform/platform.h"
#include "term/output.h"

namespace orvo {
namespace {

// The result points into s, so s must outlive it.
template <int N>
std::string_view view(const ShortString<N>& s) { return s.view(); }

// As the link itself says: a handle from /H or a DOOR32.SYS is a
// descriptor whatever the environment names.
LinkKind linkKindOfSession() {
    // Unset until openedKind succeeds; the return on failure keeps the switch from reading it.
    LinkSetting::Kind kind;
    if (callerScreen.localMode || !platform().link().openedKind(kind)) return LinkKind::local;
    switch (kind) {
        case LinkSetting::Kind::stdio: return LinkKind::stdio;
        case LinkSetting::Kind::descriptor: return LinkKind::descriptor;
        case LinkSetting::Kind::device: return LinkKind::serial;
        case LinkSetting::Kind::listener: return LinkKind::listener;
    }
    return LinkKind::stdio;
}

}  // namespace

Caller caller() {
    Caller c;
    c.realName = view(callerInfo.realName);
    c.handle = view(callerInfo.handle);
    c.location = view(callerInfo.location);
    // Node 0 is passed on as 1.
    c.node = callerInfo.nodeNumber ? callerInfo.nodeNumber : 1;
    c.userNumber = callerInfo.userNumber;
    c.securityLevel = callerInfo.securityLevel;
    c.link = linkKindOfSession();
    c.utf8 = callerCharset() == CallerCharset::utf8;
    return c;
}

// Without the :: this would call itself without end.
int minutesLeft() { return ::minutesLeft(); }

std::string_view sysopName() { return view(doorConfig.sysopName); }
std::string_view boardName() { return view(doorConfig.bbsName); }

}  // namespace orvo
