// Output routing: every byte for the caller leaves here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/short_string.h"

// The caller's character set, set by the door once it knows it (/U, or the
// probe of /A): a UTF-8 caller gets every CP437 byte as the UTF-8 form of its
// glyph, and the caller's input is decoded back (input/caller_bytes).
enum class CallerCharset : uint8_t { cp437, utf8 };
void setCallerCharset(CallerCharset charset);
CallerCharset callerCharset();

void writeRaw(const Text& text);
void writeRawByte(uint8_t byte);  // writeRaw of a one-byte text
// The same as writeRawByte for each of the n bytes in turn: the driver takes
// the whole block in one call, then the local screen draws it.
void writeRawBlock(const uint8_t* bytes, size_t n);
// The caller's part of writeRawBlock alone: the block to the driver (none
// in local mode); the local screen does not see it. For output that keeps
// the local screen itself: the colour changes (which set the console's
// attribute), and the ANSI file display (which gathers the caller's bytes of
// its runs and colour changes and hands them on here).
void sendRawBlock(const uint8_t* bytes, size_t n);
void sendModem(const Text& text);
void newLine();
void beep();
