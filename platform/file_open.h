// The open shared by the DOS file kinds (files.h): the sharing modes as flock
// locks, the open that never waits and opens only regular files for reading,
// the DOS error of a failed open, and the file and folder chores around it.
// Internal to platform/: dos_files.cpp defines it, text_file.cpp and
// record_file.cpp use it.
#pragma once

#include <climits>

#include <cstddef>
#include <cstdint>

#include "support/short_string.h"

namespace fileOpen {

constexpr std::size_t pathCapacity = PATH_MAX;

// Error of a failed open: a missing folder on the way is "path not found".
int openError(int err, const char* path);

// The lock an open in this DOS sharing mode holds while the file is open.
int heldLockFor(uint8_t openMode);

// The brief lock around one record operation. Waits up to about five seconds
// for another program's record operation to finish, then gives up with
// access denied (so a lock never held by anyone reachable cannot hang us).
int takeRecordLock(int fd, int kind);

void copyName(const Text& name, char* out);

// What a failed open met, for the callers that tell the causes apart.
struct OpenOutcome {
    bool notAFile = false;       // a FIFO, device or socket where a file was wanted
    bool heldByAnother = false;  // another program's lock refused us
};

// Opens the file a DOS name denotes, taking the lock its sharing mode asks.
// The open itself never waits (a FIFO without a writer, a tty without
// carrier); with `regularOnly` anything but a regular file is refused.
// `waitForLock` lets a deny-none open wait for another program's exclusive
// lock as record operations do, instead of failing at once.
int openDos(const char* dosName, int flags, int heldLock, int& fd, OpenOutcome& outcome, bool regularOnly,
            bool waitForLock = false);

// The folder part of a path ("." for a bare name), into out.
void folderOf(const char* path, char* out, std::size_t size);

// Flushes a folder's entries (a rename in it) to the disk; errors are not
// the caller's concern, the file itself is already safe.
void syncFolder(const char* path);

// Empties a regular file; devices (the printer, /dev/null) are left alone.
int emptyFile(int fd);

int closeFd(int& fd);

}  // namespace fileOpen
