#include "door/charset_probe.h"

#include "term/caller_screen.h"
#include "door/door_state.h"
#include "platform/platform.h"
#include "serial/fossil_port.h"
#include "term/output.h"

namespace {

constexpr uint8_t esc = 27;
constexpr unsigned answerWaitMs = 1000;
constexpr unsigned waitSliceMs = 10;
constexpr uint16_t numberMost = 9999;  // a longer number is no report of ours
// Caller bytes read at most between two looks at the clock: a caller who
// keeps sending never holds the probe past its second. The time limit and
// the sysop's keys (which stay queued) act at the first key wait after it.
constexpr int bytesPerLook = 256;

}  // namespace

bool readCursorReport(CursorReportReader& r, uint8_t byte) {
    if (controlSequenceFeed(r.sequence, byte) != SequenceEvent::csi) return false;
    const ControlSequence& s = r.sequence;
    if (s.final != 'R' || s.marker != 0 || s.intermediate != 0 || s.count != 2) return false;
    if (s.param[0] > numberMost || s.param[1] > numberMost) return false;
    r.row = s.param[0];
    r.column = s.param[1];
    return true;
}

void askCallerCharset() {
    if (callerScreen.localMode) return;
    // From the start of the line, so the probe never meets the right margin:
    // report, "é" as UTF-8 (C3 A9), report.
    const char probe[] = {'\r', esc, '[', '6', 'n', '\xC3', '\xA9', esc, '[', '6', 'n', 0};
    sendModem(probe);

    CursorReportReader reader;
    uint16_t rows[2] = {0, 0};
    uint16_t columns[2] = {0, 0};
    int reports = 0;
    const uint64_t until = platform().elapsedMs() + answerWaitMs;
    for (;;) {
        for (int n = 0; n < bytesPerLook && reports < 2 && fossilCharReady(); ++n)
            if (readCursorReport(reader, fossilReceive())) {
                rows[reports] = reader.row;
                columns[reports] = reader.column;
                ++reports;
            }
        if (reports == 2 || !fossilStatus() || platform().elapsedMs() >= until) break;
        platform().delayMs(waitSliceMs);
    }
    const bool utf8 = reports == 2 && rows[0] == rows[1] && columns[1] == columns[0] + 1;
    setCallerCharset(utf8 ? CallerCharset::utf8 : CallerCharset::cp437);

    // Whatever the probe showed is erased: back to the start of the line.
    const char erase[] = {'\r', esc, '[', 'K', 0};
    sendModem(erase);
}
