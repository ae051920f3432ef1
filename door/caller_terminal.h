// The caller's terminal as the door leaves it.
#pragma once

// Default attributes and a line start for the caller's terminal, unless the
// caller is gone.
void leaveCallerTerminal();
