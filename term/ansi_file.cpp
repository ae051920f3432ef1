// ANSI screen files: every byte is passed on once, in order, except NUL bytes
// and pipe colour codes (acted on, not shown), with a More prompt after every
// 22 line feeds. A three-byte window lets a bar be seen together with the two
// bytes after it, across block reads, without a line buffer. The bytes to
// show gather in a run handed out as one block; the run is written out
// before anything else reaches the caller (a colour change, the More prompt)
// and at the end of every block read, so the order stays that of the file.
#include "term/ansi_file.h"

#include <cstddef>

#include "door/door_state.h"
#include "input/key_input.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "support/file_access.h"
#include "term/ansi.h"
#include "term/output.h"

namespace {

constexpr std::size_t blockSize = 4096;
constexpr std::size_t runSize = 1024;
constexpr uint8_t linesPerPage = 22;
constexpr uint8_t lineFeed = 10;
constexpr uint8_t escKey = 27;

bool hasDot(const Text& name) {
    for (int i = 0; i < name.len; ++i)
        if (name.data[i] == '.') return true;
    return false;
}

void reportMissing(const Text& name) {
    Text message = "|03U|11nable to find |15\"";
    message += name;
    message += "\"|11!  |03P|11lease inform SysOp.";
    writeLineCodes(message);
}

// The More prompt; true when the caller stops the display.
bool morePromptStops() {
    uint8_t fg = currentForeground(), bg = currentBackground();
    writeCodes(doorConfig.morePrompt);
    setColours(fg, bg);
    uint8_t key = readKey();
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    if (key == escKey || key == 'N') return true;
    moveToColumn(1);
    clearToEol();
    return false;
}

// The state of one display: the window w0..w2, the counters, the run of
// bytes not yet written out.
struct Display {
    uint8_t w[3] = {0, 0, 0};
    uint8_t skip = 0;  // 0, or 1..3 while a colour code is being consumed
    uint8_t line = 1;
    std::size_t runLength = 0;
    uint8_t run[runSize];
};

void writeRun(Display& d) {
    if (d.runLength == 0) return;
    writeRawBlock(d.run, d.runLength);
    d.runLength = 0;
}

void show(Display& d, uint8_t b) {
    if (d.runLength == runSize) writeRun(d);
    d.run[d.runLength++] = b;
}

// Takes one byte of the file; false when the caller stopped the display.
bool take(Display& d, uint8_t b) {
    d.w[0] = d.w[1];
    d.w[1] = d.w[2];
    d.w[2] = b;
    if (d.w[0] == '|') {
        writeRun(d);  // a colour change comes after the bytes before it
        if (applyPipeCode(d.w[1], d.w[2])) d.skip = 1;
    }
    if (d.line == linesPerPage + 1) {
        writeRun(d);
        if (morePromptStops()) return false;
        d.line = 1;
    }
    if (d.w[0] == lineFeed) ++d.line;
    if (d.skip == 0 && d.w[0] != 0) show(d, d.w[0]);
    if (d.skip != 0 && ++d.skip == 4) d.skip = 0;
    return true;
}

// The two bytes still in the window at the end of the file.
void flush(Display& d) {
    if (d.skip != 2 && d.skip != 3 && d.w[1] != 0) show(d, d.w[1]);
    if (d.skip != 2 && d.w[2] != 0) show(d, d.w[2]);
    writeRun(d);
}

}  // namespace

void showAnsiFile(const Text& name) {
    Text fileName = name;
    if (!hasDot(fileName)) fileName += ".ANS";
    if (!fileExistsBySearch(fileName)) {
        reportMissing(fileName);
        return;
    }
    // Plain text holding the name for the run-time error report.
    char shownName[256];
    for (int i = 0; i < fileName.len; ++i) shownName[i] = fileName.chars()[i];
    shownName[fileName.len] = 0;

    RecordFile file;
    file.assign(fileName, 1);
    if (file.reset() != 0) return;

    uint8_t buffer[blockSize];
    Display d;
    for (;;) {
        bool atEnd = false;
        ioCheck(file.eof(atEnd), shownName);
        if (atEnd) break;
        std::size_t got = 0;
        if (file.blockRead(buffer, blockSize, got) != 0) {
            ioCheck(file.close(), shownName);
            return;
        }
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) {
            if (!take(d, buffer[i])) {
                ioCheck(file.close(), shownName);
                newLine();
                return;
            }
        }
        writeRun(d);
    }
    flush(d);
    ioCheck(file.close(), shownName);
}
