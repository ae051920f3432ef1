// Pseudo-terminal tools for tests: a pty pair that closes itself, a child
// process run with the pty slave as its terminal, and reads with a time-out.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>
#include <termios.h>

#include "platform/unique_fd.h"

// A pty pair, 80x25, in the modes a fresh terminal has (cooked, echo).
struct PtyPair {
    PtyPair(int rows = 25, int columns = 80);
    UniqueFd master;
    UniqueFd slave;
    termios modes() const;  // the slave's current modes
};

// A child process with the pty slave as its controlling terminal and as its
// standard input and output (standard error too when withStderr).
class PtyChild {
public:
    PtyChild(PtyPair& pty, const std::function<void()>& body, bool withStderr = false);
    ~PtyChild();  // kills the child if it still runs
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the end: the exit code, 128 + signal when a signal ended it,
    // -1 on time-out. Reads the master meanwhile into `output`.
    int wait(int timeoutMs = 5000);
    std::string output;

private:
    PtyPair& pty_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// Reads what fd gives within ms milliseconds (stops early after quietMs of
// silence once something came).
std::string readFor(int fd, int ms, int quietMs = 100);
// Reads into `into` until it holds text or ms pass; returns whether it came.
bool readUntil(int fd, const std::string& text, std::string& into, int ms);
// Writes all bytes.
void writeAllTo(int fd, const std::string& bytes);
