// Ending the program: one exit path for every way out.
//
// haltProgram runs the installed exit handler (once), then unwinds to main()
// by throwing ProgramExit, where the platform is shut down (terminal modes
// restored) and the code returned. Tests catch ProgramExit to see the code.
// Nothing may catch ProgramExit except main() and tests.
#pragma once

#include <cerrno>
#include <cstdint>

struct ProgramExit {
    int code;
};

using ExitHandler = void (*)();

// Installs the one exit handler (initDoor installs doorExit).
void setExitHandler(ExitHandler handler);
// Runs the exit handler if it has not run yet in this run.
void runExitHandler();
// Lets the exit handler run again (tests that run several sessions).
void resetExitHandler();

// Ends the program with the exit code: exit handler, then unwind to main().
[[noreturn]] void haltProgram(int code);
// The same for an ending that is not the caller's Quit: `ending` says how
// the session ended ("time up", "carrier lost" ...), as one line in the
// board's log.
[[noreturn]] void haltProgram(int code, const char* ending);

// DOS run-time error numbers used by the I/O check.
enum RuntimeErrorCode : int {
    rtFileNotFound = 2,
    rtPathNotFound = 3,
    rtTooManyOpenFiles = 4,
    rtAccessDenied = 5,
    rtInvalidHandle = 6,
    rtInvalidDrive = 15,
    rtDiskReadError = 100,
    rtDiskWriteError = 101,
    rtFileNotAssigned = 102,
    rtFileNotOpen = 103,
    rtFileNotOpenForInput = 104,
    rtFileNotOpenForOutput = 105,
};

// Maps an errno value onto the DOS run-time error number. `writing` picks 101
// over 100 for errors that only say the disk failed. The errno value is kept
// for the report of that run-time error, which adds the system's reason.
int dosErrorFromErrno(int err, bool writing = false);
// The same mapping, kept nowhere.
int dosErrorOf(int err, bool writing = false);

// Text of a run-time error number ("File not found", ...).
const char* runtimeErrorText(int code);

// The run-time error report: runs the exit handler, reports the error number
// and its text and the file on the local console and the sysop's terminal,
// and ends the program with the error number as exit code.
[[noreturn]] void runtimeError(int code, const char* fileName);

// The I/O check: a non-zero result of a checked operation is a run-time error.
inline void ioCheck(int ioResult, const char* fileName) {
    if (ioResult != 0) runtimeError(ioResult, fileName);
}
