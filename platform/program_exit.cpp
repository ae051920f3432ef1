#include "platform/program_exit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/board_log.h"
#include "sysop/console.h"
#include "platform/platform.h"

namespace {
ExitHandler exitHandler = nullptr;
bool exitHandlerRan = false;
// The system's error behind the last run-time error number made from one,
// for the report: the number and the errno value.
int lastCode = 0;
int lastErrno = 0;
}

void setExitHandler(ExitHandler handler) { exitHandler = handler; }

void runExitHandler() {
    if (exitHandlerRan) return;
    exitHandlerRan = true;
    if (exitHandler) exitHandler();
}

void resetExitHandler() {
    exitHandler = nullptr;
    exitHandlerRan = false;
}

void haltProgram(int code) {
    runExitHandler();
    throw ProgramExit{code};
}

void haltProgram(int code, const char* ending) {
    if (ending) logEndingToBoard(ending);
    haltProgram(code);
}

int dosErrorFromErrno(int err, bool writing) {
    const int code = dosErrorOf(err, writing);
    lastCode = code;
    lastErrno = err;
    return code;
}

int dosErrorOf(int err, bool writing) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return rtFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return rtPathNotFound;
    case EMFILE:
    case ENFILE: return rtTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case EWOULDBLOCK:
    case ETXTBSY: return rtAccessDenied;
    case EBADF: return rtInvalidHandle;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return rtDiskWriteError;
    default: return writing ? rtDiskWriteError : rtDiskReadError;
    }
}

const char* runtimeErrorText(int code) {
    switch (code) {
    case rtFileNotFound: return "File not found";
    case rtPathNotFound: return "Path not found";
    case rtTooManyOpenFiles: return "Too many open files";
    case rtAccessDenied: return "File access denied";
    case rtInvalidHandle: return "Invalid file handle";
    case rtInvalidDrive: return "Invalid drive number";
    case rtDiskReadError: return "Disk read error";
    case rtDiskWriteError: return "Disk write error";
    case rtFileNotAssigned: return "File not assigned";
    case rtFileNotOpen: return "File not open";
    case rtFileNotOpenForInput: return "File not open for input";
    case rtFileNotOpenForOutput: return "File not open for output";
    default: return "I/O error";
    }
}

void runtimeError(int code, const char* fileName) {
    runExitHandler();
    // The system's own words when the error came from it ("Permission
    // denied", "Too many open files"), after the file's name.
    const char* reason = code == lastCode && lastErrno != 0 ? std::strerror(lastErrno) : nullptr;
    lastCode = lastErrno = 0;
    const bool named = fileName && *fileName;
    char report[400];
    int n = std::snprintf(report, sizeof report, "Runtime error %d: %s%s%s%s%s%s", code, runtimeErrorText(code),
                          named || reason ? " (" : "", named ? fileName : "", named && reason ? ": " : "",
                          reason ? reason : "", named || reason ? ")" : "");
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof report) - 1) n = sizeof report - 1;
    // With no terminal to draw the console on, the platform reports it
    // elsewhere as well (standard error, so scripts find it where errors
    // belong); the console's plain-text copy then leaves it out.
    Platform* p = currentPlatform();
    const bool elsewhere = p && p->reportRuntimeErrorElsewhere(report, static_cast<std::size_t>(n));
    auto* echo = console.echo;
    if (elsewhere) console.echo = nullptr;
    // On the local console, where the sysop sees it; the platform draws it
    // on the sysop's terminal at the end.
    console.writeChar(13);
    console.writeChar(10);
    console.write(report, n);
    console.writeChar(13);
    console.writeChar(10);
    console.echo = echo;
    throw ProgramExit{code};
}
