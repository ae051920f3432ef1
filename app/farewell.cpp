// The caller's last screen.
#include "app/farewell.h"

#include "orvo/input.h"
#include "orvo/output.h"

void showFarewell() {
    orvo::clearScreen();
    // Set before print(), so that the closing text comes out in colour 9.
    orvo::setForeground(9);
    orvo::statusText("Bye bye!");
    orvo::print("Returning to the board..");
}
