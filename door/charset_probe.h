// Finding out at start-up whether the caller's terminal is UTF-8 (/A): a
// cursor-position report before and after a character whose UTF-8 form is
// two bytes. A UTF-8 terminal moves one column for it, a CP437 (or any
// single-byte) terminal two. No answer within a second of the monotonic
// clock means CP437, however much else the caller sends meanwhile: the time
// limit and the sysop's keys are at most that second late.
#pragma once

#include <cstdint>

#include "support/control_sequence.h"

// A cursor-position report, ESC [ row ; column R, read a byte at a time by
// the one control-sequence reader.
struct CursorReportReader {
    ControlSequence sequence;
    uint16_t row = 0;
    uint16_t column = 0;
};

// Feeds one byte; true when it completes a report (row and column then hold
// it). Bytes outside a report are passed over.
bool readCursorReport(CursorReportReader& reader, uint8_t byte);

// Sends the probe, waits for the two reports and sets the caller's charset
// from them; the probe is erased from the caller's line again.
void askCallerCharset();
