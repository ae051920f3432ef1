// The single-line editor.
#pragma once

#include <cstdint>

#include "support/short_string.h"

Text editLine(const Text& initial, uint8_t maxLength);
