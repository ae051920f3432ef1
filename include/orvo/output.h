// Output: every byte goes to the caller and to the sysop's screen at once
// (and to every watcher), as CP437, turned into UTF-8 for a UTF-8 caller.
//
// Texts may carry pipe colour codes: "|00".."|15" a foreground, "|16".."|23"
// or "|B0".."|B7" a background. Colours are the PC's 0-15 (0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 bright).
#pragma once

#include <string_view>

namespace orvo {

void print(std::string_view text);      // pipe codes acted on
void printLine(std::string_view text);  // print, then a new line
void newLine();
void printRaw(std::string_view bytes);  // sent as it stands (ANSI sequences included)

void setForeground(int colour);
void setBackground(int colour);
void setColours(int foreground, int background);

void gotoXY(int column, int row);  // 1-based, 80x25
void clearScreen();                // cleared and the cursor homed
void clearToEndOfLine();
void beep();

// Shows an ANSI art file from the door's folder (CP437, pipe codes acted
// on, a SAUCE record left out), with a More prompt after every screenful.
// A missing file shows nothing.
void showArt(std::string_view fileName);

}  // namespace orvo
