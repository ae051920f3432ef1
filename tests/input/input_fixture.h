// Shared set-up for the input tests: a caller on the line at 12:00 with an
// hour left, the port open, the default door settings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/door_state.h"
#include "kit/session.h"
#include "sysop/console.h"
#include "door/multitasker.h"
#include "tests/harness/fake_platform.h"
#include "tests/harness/program_run.h"

class CallerOnLine : public ::testing::Test {
protected:
    FakePlatform fake;

    void SetUp() override {
        resetProgramState();
        initDoor();
        multitaskerKind = plainDos;
        callerInfo.realName = "John Doe";
        callerInfo.timeLeftMinutes = 60;
        sessionState.startTime = fake.clockNow();
        sessionState.lastActivity = fake.clockNow();
        sessionState.lastShownMinutes = 60;
        sessionState.fossilActive = true;
    }

    // Milliseconds the fake clock has moved since `since`.
    uint64_t msSince(uint64_t since) const { return fake.nowMs - since; }
};

inline bool sameClock(const ClockTime& a, int h, int m, int s) {
    return a.hour == h && a.minute == m && a.second == s;
}
