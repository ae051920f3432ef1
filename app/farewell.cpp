// The caller's last screen.
#include "app/farewell.h"

#include "door/door_state.h"
#include "input/status_bar.h"
#include "term/ansi.h"
#include "term/pipe_codes.h"

void showFarewell() {
    clearScreen();
    setForeground(9);
    doorConfig.statusMessage = "Bye bye!";
    showStatusText();
    writeCodes("Returning to the board..");
}
