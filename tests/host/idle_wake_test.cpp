// The time-slice wait on the real platform with a caller on a socket: it must
// end as soon as a caller byte is there, also when the wait's own pump has
// already taken that byte out of the socket into the receive buffer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "platform/platform.h"
#include "host/posix_platform.h"
#include "platform/program_exit.h"

namespace {

double monotonicSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs body in a child on the real platform with no terminal and the door's
// end of the socket pair as the caller's link; returns the child's exit code.
int inChildWithLink(int doorFd, int callerFd, void (*body)()) {
    pid_t pid = fork();
    if (pid == 0) {
        if (callerFd >= 0) ::close(callerFd);
        int devNull = ::open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        int code = 0;
        try {
            startPosixPlatform();
            platform().link().setHandleOverride(doorFd);
            code = platform().link().openPort(0) ? 0 : 20;
            if (code == 0) body();
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        stopPosixPlatform();
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A wait whose own first pump read the caller's byte into the receive buffer
// then slept its whole time-out: the socket was empty by then, so poll() saw
// nothing to wake for.
TEST(IdleWake, AWaitReturnsAtOnceForACallersByteItsPumpReadIn) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // The byte is there before the wait: its first pump reads it in, and the
    // poll() after that sees an empty socket.
    ASSERT_EQ(::write(sv[1], "a", 1), 1);
    int code = inChildWithLink(sv[0], sv[1], [] {
        const double start = monotonicSeconds();
        platform().waitForInput(3000);
        if (monotonicSeconds() - start > 1.0) haltProgram(10);  // slept with the key waiting
        if (!platform().link().inputBuffered()) haltProgram(11);
    });
    EXPECT_EQ(code, 0);
    ::close(sv[0]);
    ::close(sv[1]);
}

// The same for a caller who hangs up: the wait's first pump saw the hang-up
// and let the link go, so its descriptor left the poll, and the wait slept
// its whole time-out (under load a caller's hang-up at the menu was acted on
// only a minute later).
TEST(IdleWake, AWaitReturnsAtOnceWhenItsPumpFindsTheCallerGone) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ::close(sv[1]);  // the caller is gone before the wait starts
    int code = inChildWithLink(sv[0], -1, [] {
        const double start = monotonicSeconds();
        platform().waitForInput(20000);
        if (monotonicSeconds() - start > 10.0) haltProgram(10);  // slept on with the caller gone
        if (platform().link().status().carrier) haltProgram(11);
    });
    EXPECT_EQ(code, 0);
    ::close(sv[0]);
}

}  // namespace
