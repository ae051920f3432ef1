// Key input from both ends, with the supervising wait.
#pragma once

#include <cstdint>

#include "input/key.h"

// The next key of either end (the local one first), after the time limits,
// the carrier and the sysop's keys have had their turn.
Key readKey();
// The byte of readKey()'s key (the More prompt's reader).
uint8_t readKeyByte();
// Whether a key waits at either end; when none does, the time slice is given
// away for at most sliceMs (0: it returns at once).
bool keyWaiting(uint32_t sliceMs);
bool carrierLost();
