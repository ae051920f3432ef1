// Session start-up and the exit handler.
#pragma once

void startDoor();
void openFossil();
void doorExit();
// Default attributes and a line start for the caller's terminal, unless the
// caller is gone.
void leaveCallerTerminal();
