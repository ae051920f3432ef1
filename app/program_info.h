// What the installed program says of itself: its --help text (its name and
// version come from CMake's project version, app/version.h).
#pragma once

#include "app/version.h"

extern const char programUsage[];
