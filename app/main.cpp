// Program entry: the POSIX platform, then the driver; every end comes back
// here as ProgramExit, and the platform restores the terminal on the way out.
#include "app/driver.h"
#include "platform/command_args.h"
#include "platform/posix_platform.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
    setCommandLine(argc, argv);
    int code = 0;
    try {
        startPosixPlatform();
        runProgram();
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    stopPosixPlatform();
    return code;
}
