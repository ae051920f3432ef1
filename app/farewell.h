// The caller's last screen before the door hands the line back to the board.
#pragma once

// The caller's last screen: cleared, "Bye bye!" on the status bar and
// "Returning to the board.." with no line end (at Quit, and when the store
// cannot be had).
void showFarewell();
