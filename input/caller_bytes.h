// The caller's bytes on their way to becoming keys, after the link's telnet
// processing and before the escape sequences: a UTF-8 caller's characters
// decoded back to CP437, a LF or NUL straight after a CR taken as part of
// that Enter (CR LF and CR NUL are one key on every link), and byte 127
// read as Backspace from a VT terminal (those send 127 for it and ESC [ 3 ~
// for Delete): a UTF-8 caller, a terminal type that names one, or a caller
// who has sent a VT key sequence. An ANSI-BBS terminal's 127 stays Delete.
// The state lives here; the character set is the one the output uses, and a
// change of it forgets a half-read character and a pending CR.
#pragma once

#include <cstdint>

#include "input/key_sequence.h"

// A byte that gives no key.
constexpr int noCallerKey = -1;

// The key a byte from the caller gives, or noCallerKey.
int callerKey(uint8_t byte);

// A caller's escape sequence has ended with this step: an editing key in
// the VT form (ESC [ n ~) marks the caller as a VT terminal.
void callerSequenceEnded(const KeySequence& sequence, const KeyStep& step);

// Forgets a half-read character, a pending CR and the VT keys seen.
void resetCallerBytes();
