// The caller's screen drawn again from the local console, after something
// else wrote on the caller's terminal (the program was stopped and
// continued on the caller's terminal line).
#pragma once

void repaintCallerScreen();
