// Shared pieces of the fault tests: a board folder with the demo art and a
// fresh store, drop files, and waits on the caller's and sysop's screens.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <termios.h>

#include "tests/support/door_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace faults {

// Generous bounds: the suite runs beside others, under sanitizers too.
constexpr int waitMs = 15000;
constexpr int exitMs = 20000;
constexpr size_t recordSize = 4353;
constexpr size_t authorOffset = 1280;

// A board folder: the demo art, an orvo.cfg of the given drop-file kind
// (drop files in the folder itself) and a store made by setup mode.
struct Board {
    TempDir dir;
    explicit Board(const std::string& kind = "3", const std::string& bulletinPath = "bulletin.ans");
    std::string store() const { return dir.read("orvo.dat"); }
    // A DOOR.SYS for COM1 at 38400, an hour left.
    void doorSys() const;
    // VIVID<node>.SYS for COM1 at 38400 with the caller's handle.
    void vivid(int node, const std::string& handle) const;
};

// Runs the program in dir with standard input from text (a pipe), without a
// terminal; returns the exit code.
int runPiped(const std::string& dir, const std::vector<std::string>& args, const std::string& stdinText);

DoorProcess::Options socketCaller(const Board& board, std::vector<std::string> args = {"/H3"},
                                  bool sysopTerminal = false);

// What the two ends show, fed as the door sends it.
struct Screens {
    VtermScreen caller, sysop;
    size_t callerFed = 0, sysopFed = 0;
    void update(const DoorProcess& door);
};

bool shows(const VtermScreen& s, const std::string& text);
bool waitUntil(DoorProcess& door, Screens& sc, const std::function<bool()>& cond, int timeoutMs = waitMs);
bool waitCallerScreen(DoorProcess& door, Screens& sc, const std::string& text, int timeoutMs = waitMs);
bool waitSysopScreen(DoorProcess& door, Screens& sc, const std::string& text, int timeoutMs = waitMs);
std::string dump(const VtermScreen& s);
bool sameModes(const termios& a, const termios& b);

// A store field: the text of the length-prefixed 256-byte field at offset.
std::string fieldText(const std::string& record, size_t offset);

}  // namespace faults
