// The codes of keys as the door reads them, one name each: the control bytes
// a key gives, and the PC scan codes that follow a 0 for an extended key (the
// local keyboard's, the sysop's terminal's through the key decoder).
#pragma once

#include <cstdint>

constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyLineFeed = 10;
constexpr uint8_t keyEnter = 13;  // CR
constexpr uint8_t keyCtrlY = 25;
constexpr uint8_t keyEscape = 27;
constexpr uint8_t keyDelete = 127;

// Scan codes of the extended keys.
constexpr uint8_t scanCtrlAt = 3;
constexpr uint8_t scanAltH = 35, scanAltK = 37, scanAltZ = 44, scanAltC = 46;
constexpr uint8_t scanF1 = 59, scanF2 = 60, scanF3 = 61, scanF4 = 62, scanF5 = 63, scanF6 = 64, scanF7 = 65,
                  scanF8 = 66, scanF9 = 67, scanF10 = 68;
constexpr uint8_t scanHome = 71, scanUp = 72, scanPgUp = 73, scanLeft = 75, scanRight = 77, scanEnd = 79,
                  scanDown = 80, scanPgDn = 81, scanInsert = 82, scanDelete = 83;
