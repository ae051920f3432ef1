#include "door/caller_terminal.h"

#include "door/door_state.h"
#include "serial/fossil_port.h"
#include "sysop/console.h"
#include "term/output.h"

// The caller goes back to the board with the terminal as the board expects
// it: default attributes, and the cursor at the start of a line after the
// last text the door showed.
void leaveCallerTerminal() {
    // The caller is gone, or takes nothing: the bytes would only wait.
    if (sessionState.lineGivenUp || !fossilStatus()) return;
    const char reset[] = {27, '[', '0', 'm', 0};
    sendModem(reset);
    if (console.whereX() != 1) sendModem("\r\n");
}
