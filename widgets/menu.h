// The lightbar menu.
#pragma once

#include <cstdint>

#include "support/short_string.h"

struct MenuItem {
    Text text;
    char hotkey = 0;
};

struct MenuSpec {
    int16_t count = 0;
    MenuItem items[26];  // items[1] to items[25]; items[0] is unused
    uint16_t bracketColour = 0;
    uint16_t textColour = 0;
    uint16_t barColour = 0;
};

int16_t menuSelect(MenuSpec spec);
void menuHideCursor();
void menuShowCursor();
