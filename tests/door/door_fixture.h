// Shared set-up for the door start-up tests: a fresh program on the fake
// platform, a command line the test chooses, and the console rows as text.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "door/config_file.h"
#include "door/door_state.h"
#include "kit/session.h"
#include "sysop/console.h"
#include "tests/harness/command_line.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"
#include "tests/harness/temp_dir.h"

// A fresh program: console, records and exit handler reset, defaults given,
// as the application leaves them before start-up.
class DoorTest : public ::testing::Test {
protected:
    void SetUp() override { freshProgram(); }

    // Also for each case of a table that starts the door afresh.
    static void freshProgram() {
        resetProgramState();
        initDoor();
        doorConfig.configFileName = "orvo.cfg";
        doorConfig.doorName = "Orvo's PLOV";
    }

    // The tones of the start-up alarm, as (hz, ms) pairs.
    std::vector<std::pair<unsigned, unsigned>> tones() const {
        std::vector<std::pair<unsigned, unsigned>> out;
        for (const auto& t : fake.tones) out.emplace_back(t.hz, t.ms);
        return out;
    }

    static std::vector<std::pair<unsigned, unsigned>> alarm() {
        return {{1100, 100}, {900, 100}, {800, 50}, {900, 100}, {1100, 100}};
    }

    // The whole screen as text, rows joined by newlines (for failure output
    // and for finding a message wherever it landed).
    static std::string screen() {
        std::string s;
        for (int r = 1; r <= screenRows; ++r) s += consoleRow(r) + "\n";
        return s;
    }

    FakePlatform fake;
};

// Lines joined with CR LF, each line ended.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// The drop-file tests: the door in a scratch folder (the current folder for
// the test) whose node\ folder, named by the configuration's drop-file line,
// holds the drop file; node 1 until a file says otherwise.
class DropFileTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        dir.enter();
        mkdir(dir.file("node").c_str(), 0755);
        nodeFolder();
    }

    // Also for each case of a table that starts the door afresh.
    static void nodeFolder() {
        startLines[2] = "node\\";
        callerInfo.nodeNumber = 1;
    }

    TempDir dir;
};
