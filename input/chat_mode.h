// Chat between the sysop and the caller, over whatever screen the caller is
// on. Both screens stay in step through it: chat scrolls them together at
// the window's bottom row, draws every line it starts cleared, echoes only
// what it draws on both sides, and at its end gives both the screen back
// whole, with the cursor and colours where they were.
#pragma once

// Runs a chat until the sysop's Alt-C ends it (sessionState.chatEnd).
void chatMode();
