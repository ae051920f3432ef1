// The end-to-end harness sees a sanitizer's finding in the door it runs:
// the door's standard error went to /dev/null and a sanitizer's exit code 1
// is also the door's code for a missing orvo.cfg, so a heap overflow on that
// path passed as the expected ending.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/harness/door_process.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/watcher_process.h"

namespace {

// A stand-in for the door that ends as a sanitizer build does on a finding.
void runStandIn(const std::string& script) {
    DoorProcess::Options o;
    o.binary = "/bin/sh";
    o.args = {"-c", script};
    DoorProcess door(o);
    door.start();
    door.waitExit(10000);
}

// A stand-in for `orvo --attach` on its pty: the watcher's helper read an
// ASan exit of 1 as the watcher's own "cannot attach" and passed.
void runWatcherStandIn(const std::string& script) {
    TempDir dir;
    WatcherProcess::Options o;
    o.workDir = dir.path();
    o.binary = "/bin/sh";
    o.args = {"-c", script};
    WatcherProcess w(o);
    w.start();
    w.waitExit(10000);
}

TEST(SanitizerReport, AFindingInTheDoorOrTheWatcherFailsTheTest) {
    struct Case { const char* name; const char* script; };
    const Case cases[] = {
        {"a report on standard error, exit 1",
         "echo '==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1' >&2; exit 1"},
        {"an undefined-behaviour report", "echo 'door.cpp:1:2: runtime error: signed integer overflow' >&2; exit 0"},
        {"the sanitizers' exit code alone", "exit 86"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NONFATAL_FAILURE(runStandIn(c.script), "sanitizer report from the door");
        EXPECT_NONFATAL_FAILURE(runWatcherStandIn(c.script), "sanitizer report from the watcher");
    }
}

TEST(SanitizerReport, TheProgramsOwnErrorsAreNoFinding) {
    runStandIn("echo 'Runtime error 2: File not found (orvo.dat)' >&2; exit 2");
    runWatcherStandIn("echo 'orvo: node 1: no door runs on this node in this folder' >&2; exit 1");
}

}  // namespace
