// Running a door: the program's entry, the session, and every way out.
//
//     int main(int argc, char** argv) {
//         orvo::DoorInfo info;
//         info.name = "My Door";
//         info.configFile = "mydoor.cfg";
//         return orvo::runDoor(argc, argv, info, [] { orvo::printLine("|15Hello!"); });
//     }
//
// runDoor answers --version, --help and --attach [NODE] itself, installs the
// Linux platform (the caller's link, the sysop's terminal, the watchers'
// socket, the signals), starts the session (the configuration file, the
// command line's switches, the drop file or the local login, the caller's
// link, the character-set probe of /A, the status bar) and calls the door's
// body. Whatever ends the call (the body returning, exitDoor, the caller
// hanging up, the time limit, inactivity, the sysop's keys, a signal, a
// run-time error) goes through the one exit handler, which hands the
// caller's terminal back in its own defaults and restores the sysop's; the
// exit code for the board comes back from runDoor.
#pragma once

#include <string_view>

namespace orvo {

// The exit codes a board sees.
enum ExitCode : int {
    exitDone = 0,           // the caller quit; time up; inactivity; the sysop hung up
    exitNoConfig = 1,       // the configuration file is missing
    exitBadConfig = 2,      // it is shorter than four lines, or its drop-file kind is wrong
    exitNoDropFile = 4,     // the drop file is missing
    exitNoLink = 5,         // the caller's link cannot be opened
    exitCarrierLost = 10,   // the caller hung up
    exitUsage = 64,         // an unknown long option on the command line
    exitKicked = 69,        // the sysop kicked the caller back to the board
    // 2-6 and 100-105 are run-time errors (a file operation failed), 128+n
    // an end by signal n.
};

struct DoorInfo {
    // The door's name, as the status bar shows it.
    const char* name = "door";
    // The program's name: --version, the usage line, the board's log lines
    // ("door: node 1: ..."). Default: the door's name.
    const char* program = nullptr;
    // The configuration file in the door's folder (four lines: drop-file
    // kind 1-4, the drop file's folder, the sysop's name, the board's name).
    const char* configFile = "door.cfg";
    // --version prints the name and this.
    const char* version = "1.0";
    // --help prints this (the switches the kit takes are listed after it).
    const char* summary = nullptr;
    // Or, when set, --help prints this text alone.
    const char* help = nullptr;
    // Called first once the platform is in place: a door's own command
    // words (a setup mode, commandWord(1)) go here. May end the program
    // with exitDoor.
    void (*commandWords)() = nullptr;
    // Called after the /? help screen is ruled out, just before the session
    // starts (a warning for the sysop, say).
    void (*beforeSession)() = nullptr;
};

using DoorBody = void (*)();

// Runs the door for one caller and returns the process's exit code.
int runDoor(int argc, char** argv, const DoorInfo& info, DoorBody body);

// runDoor's second half, on the platform already installed: the session
// and the body, ended through exitDoor (a test of a door runs it on a
// scripted platform).
[[noreturn]] void runSession(const DoorInfo& info, DoorBody body);

// Ends the call with `code`, through the one exit handler: the caller's
// terminal is handed back, the sysop's restored, and runDoor returns code.
[[noreturn]] void exitDoor(int code);

// The i-th word of the command line after the program's name (1 is the
// first), "" past the last.
std::string_view commandWord(int i);

}  // namespace orvo
