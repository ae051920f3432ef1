// ANSI screen files, shown page by page with a More prompt.
#pragma once

#include "support/short_string.h"

void showAnsiFile(const Text& name);
