// Texts and numbers as the board writes them in drop files and orvo.cfg,
// taken the way the door takes typed input.
#pragma once

#include <cstdint>

#include "support/short_string.h"

// A name or other text from a drop file or orvo.cfg as the door keeps it: a
// text that is valid UTF-8 with a printable CP437 form for every character
// becomes those CP437 characters; any other text stays byte for byte. Then
// only printable characters are kept (32-126 and 128-254, as the line
// editor takes them): control bytes never reach the store, the bulletin or
// a terminal.
Text boardText(const Text& raw);

// Blanks (spaces and tabs) around a number are no part of it.
Text withoutBlanks(const Text& raw);

// Whether the text, without blanks around it, is a plain decimal number
// (at most nine digits after an optional sign), and its value.
bool plainNumber(const Text& raw, int32_t& value);

// The text as it was read, for a message: in double quotes, the bytes that
// are not printable ASCII (and the quote, backslash and bar) as \xNN, so a
// trailing blank or a byte-order mark shows.
Text asRead(const Text& raw);
