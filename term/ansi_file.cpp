// ANSI screen files: every byte is passed on once, in order, except NUL bytes
// and pipe colour codes (acted on, not shown), with a More prompt after every
// 22 line feeds. A file that ends in a drawing program's record is shown up
// to the Ctrl-Z before it (term/sauce.h); the caller gets the art's colour
// sequences as the changes they make on the local screen
// (term/art_colours.h). The file is read in blocks of ansiFileBlockSize. A
// three-byte window lets a bar be seen together with the two bytes after it,
// across block reads, without a line buffer. The bytes to show gather in a
// run handed out as one block; the run is written out before anything else
// reaches the caller (a colour change, the More prompt) and at the end of
// every block read, so the order stays that of the file; a long plain
// stretch of a block is handed out straight from it. What the caller gets
// of the runs and the colour changes goes to the driver gathered up to
// 64 KiB at a time, a piece of 4 KiB or more as it is.
// The local screen draws the display after the caller has it (its
// backlog): before a More prompt, and at the end, once the caller's bytes
// are on their way.
#include "term/ansi_file.h"

#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "term/caller_screen.h"
#include "platform/board_log.h"
#include "serial/fossil_port.h"
#include "sysop/local_screen.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"
#include "support/key_codes.h"
#include "term/ansi.h"
#include "term/art_colours.h"
#include "term/output.h"
#include "term/pipe_codes.h"
#include "term/sauce.h"

namespace {

constexpr std::size_t blockSize = ansiFileBlockSize;
constexpr std::size_t tailKept = sauceMost + 1;
constexpr std::size_t runSize = 1024;
constexpr std::size_t outSize = 65535;
// A plain stretch at least this long goes to the art's path straight from
// the block, not through the run.
constexpr std::size_t directRun = 8;
// How far before a block's end an ESC is looked for: the sequence it starts
// waits for the next read, so the art's path gets short sequences whole.
constexpr std::size_t sequenceCut = 24;
constexpr uint8_t linesPerPage = 22;
constexpr uint8_t lineFeed = 10;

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

MorePromptKeyReader morePromptKey = nullptr;

// The More prompt; true when the caller stops the display.
bool morePromptStops() {
    // The art's colours come back whole after the prompt's own, blink too.
    const uint8_t attr = currentAttribute();
    writeCodes(callerScreen.morePrompt);
    setAttribute(attr);
    uint8_t key = morePromptKey ? morePromptKey() : 0;
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    if (key == keyEscape || key == 'N') return true;
    moveToColumn(1);
    clearToEol();
    return false;
}

// The state of one display: the window w0..w2, the counters, the run of
// bytes not yet written out, and what the caller gets of the runs written
// and of the colour changes, in their order, not yet handed to the driver.
struct Display {
    uint8_t w[3] = {0, 0, 0};
    uint8_t skip = 0;  // 0, or 1..3 while a colour code is being consumed
    uint8_t line = 1;
    std::size_t runLength = 0;
    uint8_t run[runSize];
    std::size_t outLength = 0;
    uint8_t out[outSize];
    ArtColours colours;  // the art's colour sequence not yet passed on
    // The block being shown and where it lies in the file: the local
    // screen reads a stretch of it again from the file.
    const uint8_t* block = nullptr;
    std::size_t blockLength = 0;
    uint64_t blockAt = 0;
};

// The local screen catches up with what the caller has, the caller's
// waiting bytes handed to the line meanwhile, so the two go on together.
void catchUp([[maybe_unused]] const Display& d) {
    if (callerScreen.localMode) {
        drawLocalBacklog();
        return;
    }
    fossilPushOutput();
    drawLocalBacklogBetween(fossilPushOutput);
    fossilPushOutput();
    assert(d.colours.attr == currentAttribute());
}

// The caller's bytes to the driver in one call (when 64 KiB have gathered,
// at the end of each block read, before a More prompt and at the end): one
// call instead of one for each run and each colour change.
void sendOut(Display& d) {
    if (d.outLength == 0) return;
    sendRawBlock(d.out, d.outLength);
    d.outLength = 0;
}

// A piece this long (the scan's own gathering of the art's bytes, a long
// stretch) goes to the driver as it is, after what waits here: copying it
// in first would only cost a copy.
constexpr std::size_t ownPieceLeast = 4096;

void toCaller(Display& d, const uint8_t* p, std::size_t n) {
    if (callerScreen.localMode) return;
    if (n >= ownPieceLeast) {
        sendOut(d);
        sendRawBlock(p, n);
        return;
    }
    if (d.outLength + n > outSize) {
        sendOut(d);
        if (n > outSize) {  // a long stretch of the art: on its own
            sendRawBlock(p, n);
            return;
        }
    }
    std::memcpy(d.out + d.outLength, p, n);
    d.outLength += n;
}

void queueForCaller(void* display, const uint8_t* p, std::size_t n) {
    toCaller(*static_cast<Display*>(display), p, n);
}

// writeRaw of the run: the caller's copy queued (its colour sequences as the
// changes they make on the local screen), the local screen drawn.
void writeRun(Display& d) {
    if (d.runLength == 0) return;
    passArt(d.colours, d.run, d.runLength, queueForCaller, &d);
    d.runLength = 0;
}

// The run and a colour sequence still held, before anything else.
void writeAll(Display& d) {
    writeRun(d);
    releaseArt(d.colours, queueForCaller, &d);
}

// A pipe colour code of the art: its change queued for the caller, the
// local screen's attribute set in its turn (passArtCode).
void changeColour(Display& d, uint8_t first, uint8_t second) { passArtCode(d.colours, first, second, queueForCaller, &d); }

void show(Display& d, uint8_t b) {
    if (d.runLength == runSize) writeRun(d);
    d.run[d.runLength++] = b;
}

void showMany(Display& d, const uint8_t* p, std::size_t n) {
    if (n >= directRun) {
        writeRun(d);
        const bool inBlock = d.block != nullptr && p >= d.block && p + n <= d.block + d.blockLength;
        passArt(d.colours, p, n, queueForCaller, &d, inBlock ? d.blockAt + static_cast<uint64_t>(p - d.block) : noSource);
        return;
    }
    while (n > 0) {
        if (d.runLength == runSize) writeRun(d);
        std::size_t part = runSize - d.runLength < n ? runSize - d.runLength : n;
        std::memcpy(d.run + d.runLength, p, part);
        d.runLength += part;
        p += part;
        n -= part;
    }
}

// The special bytes, which take() treats apart: a bar may start a colour
// code, a line feed counts towards the More prompt, a NUL is not shown.
// Where the next special byte of a block lies, each kind found once with
// memchr and looked for again only when the display has passed it.
struct SpecialFinder {
    const uint8_t* block;
    std::size_t size;
    std::size_t next[3] = {0, 0, 0};
    bool found[3] = {false, false, false};

    std::size_t nextOf(int k, uint8_t b, std::size_t from) {
        if (!found[k] || next[k] < from) {
            const void* hit = std::memchr(block + from, b, size - from);
            next[k] = hit ? static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - block) : size;
            found[k] = true;
        }
        return next[k];
    }
    // The length of the run at `from` holding no special byte.
    std::size_t plainRun(std::size_t from) {
        std::size_t end = nextOf(0, '|', from);
        std::size_t lf = nextOf(1, lineFeed, from);
        std::size_t nul = nextOf(2, 0, from);
        if (lf < end) end = lf;
        if (nul < end) end = nul;
        return end - from;
    }
};

// The window's two newest bytes leave it as take() lets them go when nothing
// is pending: shown, unless NUL.
void showPending(Display& d) {
    if (d.w[1] != 0) show(d, d.w[1]);
    if (d.w[2] != 0) show(d, d.w[2]);
}

// Takes a run of k >= 3 plain bytes at once, as take() would one by one when
// nothing is pending: no colour code being consumed, no More prompt due and
// neither of the window's two newest bytes a bar or a line feed. Those two
// (but a NUL) and the whole run are shown: take() would show the run's
// last two bytes as the next two bytes came, with nothing between (they
// are no bar and no line feed). The window holds NULs in their place, which
// take() passes over as well.
void takePlain(Display& d, const uint8_t* p, std::size_t k) {
    showPending(d);
    showMany(d, p, k);
    d.w[0] = 0;
    d.w[1] = 0;
    d.w[2] = 0;
}

// Takes a whole pipe colour code at once (p[0] the bar, p[1] and p[2] a
// code), as take() would its three bytes and the two after them when nothing
// is pending: the two pending bytes shown, the run written out, the colour
// changed; the code's last two bytes, which the next two takes would drop,
// become NULs in the window, which take() drops as well.
void takeCode(Display& d, const uint8_t* p) {
    showPending(d);
    writeRun(d);
    changeColour(d, p[1], p[2]);
    d.w[0] = p[0];
    d.w[1] = 0;
    d.w[2] = 0;
}

bool nothingPending(const Display& d) {
    auto held = [](uint8_t b) { return b == '|' || b == lineFeed; };
    return d.skip == 0 && d.line <= linesPerPage && !held(d.w[1]) && !held(d.w[2]);
}

// Takes one byte of the file; false when the caller stopped the display.
bool take(Display& d, uint8_t b) {
    d.w[0] = d.w[1];
    d.w[1] = d.w[2];
    d.w[2] = b;
    if (d.w[0] == '|') {
        writeRun(d);  // a colour change comes after the bytes before it
        if (isPipeCode(d.w[1], d.w[2])) {
            changeColour(d, d.w[1], d.w[2]);
            d.skip = 1;
        }
    }
    if (d.line == linesPerPage + 1) {
        writeAll(d);
        sendOut(d);
        catchUp(d);
        if (morePromptStops()) return false;
        startArt(d.colours);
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
    writeAll(d);
    sendOut(d);
}

// Takes as much of the block from i as the art's path takes of a file's
// bytes at once when nothing is pending (text, sequences, whole pipe codes,
// NULs, line feeds up to the More prompt), as take() would one by one: the
// window's two newest bytes shown first (they are no bar and no line feed),
// then the bytes from i. Returns how many it took.
std::size_t takeFileBytes(Display& d, const uint8_t* block, std::size_t i, std::size_t n) {
    showPending(d);
    d.w[0] = d.w[1] = d.w[2] = 0;
    writeRun(d);
    unsigned lineFeedsLeft = static_cast<unsigned>(linesPerPage + 1 - d.line);
    const std::size_t k =
        passArtFile(d.colours, block + i, n - i, queueForCaller, &d, d.blockAt + i, lineFeedsLeft);
    d.line = static_cast<uint8_t>(linesPerPage + 1 - lineFeedsLeft);
    return k;
}

// Takes n bytes of the file; false when the caller stopped the display.
bool showBlock(Display& d, const uint8_t* block, std::size_t n) {
    d.block = block;
    d.blockLength = n;
    std::size_t i = 0;
    SpecialFinder finder{block, n};
    while (i < n) {
        if (nothingPending(d)) {
            if (const std::size_t k = takeFileBytes(d, block, i, n)) {
                i += k;
                continue;
            }
            const std::size_t k = finder.plainRun(i);
            if (k >= 3) {
                takePlain(d, block + i, k);
                i += k;
                continue;
            }
            if (k == 0 && block[i] == '|' && i + 2 < n && isPipeCode(block[i + 1], block[i + 2])) {
                takeCode(d, block + i);
                i += 3;
                continue;
            }
        }
        if (!take(d, block[i++])) return false;
    }
    return true;
}

// The file as the local screen's backlog source: it reads what the caller
// got of it again from there.
std::size_t readArtAgain(void* file, uint64_t at, uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    return static_cast<RecordFile*>(file)->readBytesAt(at, out, n, got) == 0 ? got : 0;
}

// The local screen catches up with the display however it ends, before the
// file closes.
struct LocalScreenCatchesUp {
    explicit LocalScreenCatchesUp(RecordFile& file) { setLocalBacklogSource(readArtAgain, &file); }
    ~LocalScreenCatchesUp() { setLocalBacklogSource(nullptr, nullptr); }
};

void closeArt(RecordFile& file, const char* shownName) {
    setLocalBacklogSource(nullptr, nullptr);
    ioCheck(file.close(), shownName);
}

void stopped(RecordFile& file, const char* shownName) {
    closeArt(file, shownName);
    newLine();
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
    // The door only reads art: another user's read-only file is shown too.
    // One that cannot be opened is left out, and named in the log.
    if (int err = file.resetForReading()) {
        static char line[400];
        std::snprintf(line, sizeof line, "%s left out: %s%s%s", shownName, runtimeErrorText(err),
                      file.heldByAnother() ? " (held locked by another program)" : "",
                      file.notAFile() ? " (a FIFO or a device, not a file)" : "");
        logToBoard(line);
        return;
    }

    // Not on the stack: only the pages a file fills are ever touched. The
    // last sauceMost + 1 bytes read wait at the front for the next read, so
    // at the end of the file its last ones are at hand for artLength.
    static uint8_t buffer[tailKept + sequenceCut + blockSize];
    std::size_t kept = 0;
    uint64_t bufferAt = 0;  // where buffer[0] lies in the file
    Display d;
    LocalScreenCatchesUp catchingUp(file);
    startArt(d.colours);
    for (;;) {
        // A read that brings nothing is the end of the file.
        std::size_t got = 0;
        if (file.blockRead(buffer + kept, blockSize, got) != 0) {
            closeArt(file, shownName);
            return;
        }
        const std::size_t have = kept + got;
        d.blockAt = bufferAt;
        if (got == 0) {
            if (!showBlock(d, buffer, artLength(buffer, have))) {
                stopped(file, shownName);
                return;
            }
            break;
        }
        std::size_t cut = have < tailKept ? 0 : have - tailKept;
        for (std::size_t back = 1; back <= sequenceCut && back <= cut; ++back)
            if (buffer[cut - back] == 27) {
                cut -= back;
                break;
            }
        kept = have - cut;
        if (!showBlock(d, buffer, cut)) {
            stopped(file, shownName);
            return;
        }
        std::memmove(buffer, buffer + cut, kept);
        bufferAt += cut;
        writeRun(d);
        sendOut(d);
    }
    flush(d);
    // The caller's bytes on their way before the local screen catches up.
    catchUp(d);
    closeArt(file, shownName);
}

void setMorePromptKeyReader(MorePromptKeyReader reader) { morePromptKey = reader; }
