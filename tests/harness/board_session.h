// Shared pieces of the tests that run the built door: a board folder with the demo art,
// drop files as boards write them, setup mode run from a pipe, the expected
// store record, and the two screens (caller and sysop) through libvterm.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/harness/door_process.h"
#include "tests/harness/store_layout.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/vterm_screen.h"

namespace e2e {

// Generous bounds: the suite runs beside others, under sanitizers too.
constexpr int waitMs = 15000;
constexpr int exitMs = 20000;

// The store record's size and the offsets of its fields.
using storeLayout::authorOffset;
using storeLayout::bottomOffset;
using storeLayout::pathOffset;
using storeLayout::recordSize;
using storeLayout::topOffset;

// A board folder: the demo art, top and bottom lines, and an orvo.cfg.
struct Board {
    TempDir dir;

    Board();
    // orvo.cfg with the given drop-file kind and folder, LF line ends.
    void config(const std::string& kind, const std::string& dropFolder, const std::string& sysop = "The Sysop",
                const std::string& bbs = "Test Board");
    // Runs setup mode with the bulletin path on its standard input (a pipe);
    // returns the exit code.
    int init(const std::string& bulletinPath = "bulletin.ans");
    std::string store() const { return dir.read("orvo.dat"); }
    // A DOOR.SYS at relPath (folders made as needed); lines joined by lineEnd.
    void doorSys(const std::string& relPath, const std::string& comPort, int minutes,
                 const std::string& lineEnd = "\n", const std::string& name = "Jo Caller") const;
    // orvo.ans made of n numbered lines (a screen longer than one page).
    void longArt(int n) const;
};

// The lines of a DOOR.SYS of 31 lines.
std::vector<std::string> doorSysLines(const std::string& comPort, int minutes, const std::string& name);

// Runs the program with stdin fed from text (a pipe), stdout to /dev/null,
// in dir; returns the exit code (-1 on time-out). Its standard error is read
// for sanitizer reports and handed out through errorText when asked.
int runPiped(const std::string& dir, const std::vector<std::string>& args, const std::string& stdinText,
             const std::vector<std::pair<std::string, std::string>>& env = {}, std::string* errorText = nullptr);

// The record a fresh setup writes with the demo board's top and bottom art.
std::string freshRecord(const Board& board, const std::string& bulletinPath);
// A store field: length byte and text of the 256-byte text at offset.
std::string fieldText(const std::string& record, size_t offset);
// A record with the message lines and author replaced (bytes behind the
// texts kept as they were).
std::string withMessage(std::string record, const std::vector<std::string>& lines, const std::string& author);

// The record a posting over `record` leaves: the message lines and author
// replaced, every byte behind a text 0.
std::string postedOver(const std::string& record, const std::vector<std::string>& lines, const std::string& author);

// The screens as a terminal shows them.
struct Screens {
    VtermScreen caller;
    VtermScreen sysop;
    size_t callerFed = 0, sysopFed = 0;
    // Feeds what the door sent since the last call.
    void update(const DoorProcess& door);
};

// Row r's text (CP437, trailing blanks trimmed).
std::string row(const VtermScreen& s, int r);
// Whether any row of the screen holds text.
bool shows(const VtermScreen& s, const std::string& text);
// Pumps the door and feeds the screens until cond holds or the time runs out.
bool waitUntil(DoorProcess& door, Screens& sc, const std::function<bool()>& cond, int timeoutMs = waitMs);
// Waits until the caller's (or the sysop's) screen shows text.
bool waitCallerScreen(DoorProcess& door, Screens& sc, const std::string& text, int timeoutMs = waitMs);
bool waitSysopScreen(DoorProcess& door, Screens& sc, const std::string& text, int timeoutMs = waitMs);
// The whole screen as text, for failure messages.
std::string dump(const VtermScreen& s);
// Whether two terminal mode sets agree in every flag and control character.
bool sameModes(const termios& a, const termios& b);

// Options for a door in the board's folder.
DoorProcess::Options optionsIn(const Board& board, DoorProcess::Link link, std::vector<std::string> args = {},
                               bool sysopTerminal = false);

// The bulletin a posting of these lines by author writes (demo top/bottom).
std::string expectedBulletin(const Board& board, const std::vector<std::string>& lines, const std::string& author);

// A free TCP port on 127.0.0.1 (bound and released).
int freeTcpPort();

// Art of numbered screens, "screen N" at the top of each: 2 MiB of it.
std::string numberedScreensArt();
// The number of the screen a row shows ("screen N"), 0 when none.
int screenNumberIn(const std::string& rowText);
// A caller on callerFd who takes the output 64 KiB every 50 ms (pump(50)
// reads what watches it meanwhile), up to `most` bytes in all, until
// shown() is past first + 1. Returns the screen shown then; `taken` the
// bytes taken.
int takeSlowlyUntilPast(int callerFd, std::size_t most, int first, const std::function<void(int)>& pump,
                        const std::function<int()>& shown, std::size_t& taken);

}  // namespace e2e
