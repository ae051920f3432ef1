// Helpers shared by the fuzz targets: cutting the fuzzer's input into parts,
// a fresh program state per input, the scratch folder for file readers, the
// key script, and the cursor check that every target applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/short_string.h"
#include "tests/harness/fake_platform.h"

// Reads the fuzzer's bytes front to back; past the end every read gives 0 or
// nothing, so a target never needs to test the size first.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::string take(std::size_t n);
    std::string rest() { return take(size_ - pos_); }
    bool empty() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Console, door records, exit handler and the local screen emulator as at
// program start.
void freshProgramState();

// A session that lives: door defaults, an hour left, the clock reading the
// session start, the caller on the first port at 38400 bit/s (or local).
void startSession(bool local);

// A widget's session from the input's first bytes: which end types (the
// returned flag: true for the caller), the 23-row window under a status bar
// or the whole screen, and the cursor where the widget starts.
bool startWidgetSession(FuzzInput& in);

// The fake gives up on a wait that no scripted input can end after a few
// idle passes, so a target fed too few keys ends quickly.
void limitIdleWaits(FakePlatform& fake);

// Keys from the sysop's keyboard (PC key codes) or from the caller's link.
void feedKeys(FakePlatform& fake, const std::string& keys, bool fromCaller);

// After the input's own keys: a few rounds of the keys that end any wait of
// a widget or prompt, typed on the sysop's keyboard (Alt-C first while a
// chat is open, then `answer`), so that every input reaches the target's own
// check on what the widget returned.
void queueWayOut(FakePlatform& fake, const std::string& answer);

// Runs the widget call. An end through the exit path (a sysop hang-up or
// kick among the keys) returns false: there is no result to check. A wait
// that even the way out did not end is a finding.
template <typename Call>
bool runToTheEnd(Call call, const char* what);

// The process's scratch folder, made once and removed at exit.
const std::string& scratchFolder();
// Writes the bytes to a file of that name in the scratch folder.
void writeScratchFile(const char* name, const std::string& bytes);

// Makes the scratch folder the current directory while it lives (the door
// names its files relative to it). The fuzzer reads its corpus by relative
// names between runs, so the folder is left again after every input.
class InScratchFolder {
public:
    InScratchFolder();
    ~InScratchFolder();
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    int previous_;  // descriptor of the folder to return to
};

// The cursor stands inside the console window, or just beyond the right edge
// of the bottom row of the full screen (where a write into the bottom-right
// cell leaves it).
bool cursorInWindow();
// Aborts with a report when the cursor is outside the window.
void requireCursorInWindow(const char* where);

// Aborts with the message (a finding of the target's own check).
[[noreturn]] void fuzzFailure(const char* what);

// A text from the first 255 bytes of s.
Text textOf(const std::string& s);

#include <stdexcept>

#include "platform/program_exit.h"

template <typename Call>
bool runToTheEnd(Call call, const char* what) {
    try {
        call();
        return true;
    } catch (const ProgramExit&) {
        return false;
    } catch (const std::runtime_error&) {
        fuzzFailure(what);
    }
}
