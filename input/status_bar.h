// The sysop's status bar on rows 24 and 25 of the local screen.
#pragma once

#include <cstdint>

#include "support/short_string.h"

void writeVideo(uint8_t column, uint8_t row, const Text& text);
void hideVideoCursor();
void showVideoCursor();
// The whole bar, with `minutes` as the caller's time left.
void drawStatusBar(int16_t minutes);
void drawKeyHelp();
void showStatusText();
void refreshStatusBar(int16_t minutes);
