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
void giveTimeSlice();
