// Messages written over a screen: each on a line of its own, the window's
// bottom row, cleared first in light grey on black, so it stands neither over
// the art's frame nor inside the line editor's field.
#pragma once

#include "support/short_string.h"

// The text (pipe codes acted on) on the window's bottom row, the cursor left
// after it: for the texts a call ends with (time up, inactivity, a kick).
void showEndingLine(const Text& codes);

// The same, then the cursor and the colours put back where they were, so the
// screen under it goes on as it was (the inactivity warning in the editor).
void showMessageOverScreen(const Text& codes);
