// Multitasker detection and time slices.
#pragma once

#include <cstdint>

enum MultitaskerKind : uint8_t {
    ipxNetwork = 0,
    os2 = 1,
    windows = 2,
    desqview = 3,
    doubleDos = 4,
    plainDos = 5,
};

extern MultitaskerKind multitaskerKind;

void detectMultitasker();
// Gives the time slice away for at most maxMs, until the next moment the
// caller's wait has something to do (0: the call returns at once).
void giveTimeSlice(uint32_t maxMs);
