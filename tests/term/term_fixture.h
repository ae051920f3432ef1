// Shared set-up for the terminal output tests: a fresh program with a caller
// on the line (or the sysop alone in local mode) on the fake platform, and a
// fresh local screen emulator.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/door_state.h"
#include "sysop/console.h"
#include "sysop/local_screen.h"
#include "tests/harness/caller_session.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"

class TermTest : public ::testing::Test {
protected:
    FakePlatform fake;

    void SetUp() override { startSession(false); }

    void startSession(bool local) {
        startCallerSession(fake, local);
        resetLocalScreen();
        fake.sent.clear();
    }

    // Feeds bytes to the emulator alone, as writeRaw does after the driver.
    static void feed(const std::string& bytes) {
        for (unsigned char b : bytes) localPut(b);
    }

    static int x() { return console.whereX(); }
    static int y() { return console.whereY(); }
};

inline const std::string ESC = "\x1b";
