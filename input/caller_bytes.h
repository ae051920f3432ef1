// The caller's bytes on their way to becoming keys, after the link's telnet
// processing and before the escape sequences: a UTF-8 caller's characters
// decoded back to CP437, a LF or NUL straight after a CR taken as part of
// that Enter (CR LF and CR NUL are one key on every link), and on a UTF-8
// caller byte 127 read as Backspace (those terminals send 127 for it and
// ESC [ 3 ~ for Delete). The state lives here; the character set is the
// one the output uses, and a change of it forgets a half-read character and
// a pending CR.
#pragma once

#include <cstdint>

// A byte that gives no key.
constexpr int noCallerKey = -1;

// The key a byte from the caller gives, or noCallerKey.
int callerKey(uint8_t byte);

// Forgets a half-read character and a pending CR.
void resetCallerBytes();
