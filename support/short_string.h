// The kit's length-prefixed text (include/orvo/short_string.h) under the
// names the rooms use.
#pragma once

#include "orvo/short_string.h"

using orvo::ShortString;
using orvo::Text;
