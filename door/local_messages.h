// Messages on the local console only, and the start-up alarm.
#pragma once

#include "support/short_string.h"

void localMessage(const Text& text);
void errorTone();
