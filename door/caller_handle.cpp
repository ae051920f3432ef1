#include "door/caller_handle.h"

#include "door/door_state.h"
#include "door/local_messages.h"
#include "platform/descriptors.h"
#include "platform/platform.h"
#include "support/strings.h"

void takeCallerHandle(int fd) { platform().link().setHandleOverride(fd); }

void takeDropFileHandle(int32_t fd, const Text& fileName) {
    // The switch is the sysop's own word for this start and wins.
    if (sessionState.handleSwitchGiven) return;
    if (!descriptorIsOpen(fd)) {
        // No link will open in this run: the sysop's terminal may show the
        // message (it could not while standard input/output might still
        // have become the caller's).
        platform().sessionHasNoCallerLink();
        startupFailure("|03c|11omm handle |15" + numberToText(fd) + "|11 in |15" + fileName +
                           "|11 is not an open descriptor!\r\n",
                       5);
    }
    takeCallerHandle(fd);
}
