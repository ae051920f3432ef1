// Descriptors the door inherits from the board.
#pragma once

#include <cstdint>

// Whether fd is a descriptor open in this process.
bool descriptorIsOpen(int32_t fd);
