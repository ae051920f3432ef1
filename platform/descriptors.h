// Descriptors the door inherits from the board.
#pragma once

#include <cstdint>

// Notes which descriptors are open when the program starts, before the door
// opens any of its own (its signal pipe, the watchers' socket): a caller's
// descriptor the board did not really pass on (closed, or close-on-exec by
// mistake) is then never taken for one of those that got its number.
// Called first thing in main().
void noteInheritedDescriptors();

// Whether fd is a descriptor the board passed on: open now, and open at the
// start if the start was noted (otherwise just open now).
bool descriptorIsOpen(int32_t fd);
