// The drop-file reader over any file: the first byte picks the kind (1 to 4)
// and the second the node number; the rest is the file. Whatever the file
// holds, a port or speed of 0 must leave a VIVID, DORINFO or DOOR.SYS session
// local, and a DOOR32.SYS session is local exactly when it has no port.
#include "door/config_file.h"
#include "term/caller_screen.h"
#include "door/door_state.h"
#include "door/drop_files.h"
#include "kit/session.h"
#include "fuzz/fuzz_support.h"
#include "platform/program_exit.h"
#include "support/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    InScratchFolder here;
    FakePlatform fake;
    limitIdleWaits(fake);
    freshProgramState();
    initDoor();
    int kind = 1 + in.byte() % 4;
    callerInfo.nodeNumber = in.byte();
    Text name = kind == 1   ? "VIVID" + numberToText(callerInfo.nodeNumber) + ".SYS"
                : kind == 2 ? "DORINFO" + numberToText(callerInfo.nodeNumber) + ".DEF"
                : kind == 3 ? Text("DOOR.SYS")
                            : Text("DOOR32.SYS");
    writeScratchFile(std::string(name.view()).c_str(), in.rest());
    startLines[1] = numberToText(kind);
    startLines[2] = ".\\";
    doorConfig.dropFileKind = static_cast<uint8_t>(kind);
    doorConfig.dropFilePath = startLines[2];
    try {
        readDropFile(kind);
    } catch (const ProgramExit&) {
        return 0;
    }
    if (kind == 4) {
        if (callerScreen.localMode != (callerInfo.comPort == 0))
            fuzzFailure("a DOOR32.SYS session local with a port, or remote without one");
        if (callerInfo.portBaud != callerInfo.callerBaud)
            fuzzFailure("a DOOR32.SYS session whose port speed is not its caller's");
        return 0;
    }
    if ((callerInfo.comPort == 0 || callerInfo.callerBaud == 0) && !callerScreen.localMode)
        fuzzFailure("a drop file with no port or no speed left the session remote");
    if (kind == 2 && callerInfo.portBaud != 38400) fuzzFailure("a DORINFO file did not give the port speed 38400");
    return 0;
}
