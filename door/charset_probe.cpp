#include "door/charset_probe.h"

#include "door/door_state.h"
#include "platform/platform.h"
#include "serial/fossil_port.h"
#include "support/strings.h"
#include "term/output.h"

namespace {

constexpr uint8_t esc = 27;
constexpr unsigned answerWaitMs = 1000;
constexpr unsigned waitSliceMs = 10;
constexpr uint16_t numberMost = 9999;  // a longer number is no report of ours

bool growNumber(uint16_t& n, uint8_t digit) {
    if (n > (numberMost - (digit - '0')) / 10) return false;
    n = static_cast<uint16_t>(n * 10 + (digit - '0'));
    return true;
}

}  // namespace

bool readCursorReport(CursorReportReader& r, uint8_t byte) {
    using State = CursorReportReader::State;
    const bool digit = isDigit(byte);
    switch (r.state) {
    case State::idle:
        break;
    case State::afterEsc:
        if (byte == '[') {
            r.state = State::row;
            r.row = 0;
            r.column = 0;
            return false;
        }
        break;
    case State::row:
        if (digit && growNumber(r.row, byte)) return false;
        if (byte == ';') {
            r.state = State::column;
            return false;
        }
        break;
    case State::column:
        if (digit && growNumber(r.column, byte)) return false;
        if (byte == 'R') {
            r.state = State::idle;
            return true;
        }
        break;
    }
    r.state = byte == esc ? State::afterEsc : State::idle;
    return false;
}

void askCallerCharset() {
    if (sessionState.localMode) return;
    // From the start of the line, so the probe never meets the right margin:
    // report, "é" as UTF-8 (C3 A9), report.
    const char probe[] = {'\r', esc, '[', '6', 'n', '\xC3', '\xA9', esc, '[', '6', 'n', 0};
    sendModem(probe);

    CursorReportReader reader;
    uint16_t rows[2] = {0, 0};
    uint16_t columns[2] = {0, 0};
    int reports = 0;
    for (unsigned waited = 0;;) {
        while (reports < 2 && fossilCharReady())
            if (readCursorReport(reader, fossilReceive())) {
                rows[reports] = reader.row;
                columns[reports] = reader.column;
                ++reports;
            }
        if (reports == 2 || waited >= answerWaitMs || !fossilStatus()) break;
        platform().delayMs(waitSliceMs);
        waited += waitSliceMs;
    }
    const bool utf8 = reports == 2 && rows[0] == rows[1] && columns[1] == columns[0] + 1;
    setCallerCharset(utf8 ? CallerCharset::utf8 : CallerCharset::cp437);

    // Whatever the probe showed is erased: back to the start of the line.
    const char erase[] = {'\r', esc, '[', 'K', 0};
    sendModem(erase);
}
