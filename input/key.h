// A key as the door's input hands it on: the byte it gives and, for the
// cursor and editing keys of either end, what it means for moving. A
// navigation key's byte is 0, so code that reads only bytes sees no key.
#pragma once

#include <cstdint>

#include "input/key_sequence.h"

struct Key {
    uint8_t byte = 0;
    NavKey nav = NavKey::none;
};
