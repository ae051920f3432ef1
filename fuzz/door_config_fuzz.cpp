// The configuration reader over any file: it either ends the program or
// leaves a drop-file kind of 1 to 4 and a drop-file directory ending in a
// backslash (or filling all its 255 characters).
#include "door/config_file.h"
#include "door/door_state.h"
#include "kit/session.h"
#include "fuzz/fuzz_support.h"
#include "platform/program_exit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    InScratchFolder here;
    FakePlatform fake;
    limitIdleWaits(fake);
    freshProgramState();
    initDoor();
    doorConfig.configFileName = "orvo.cfg";
    writeScratchFile("orvo.cfg", in.rest());
    try {
        loadDoorConfig();
    } catch (const ProgramExit& e) {
        if (e.code == 1) fuzzFailure("a configuration file that is there was reported missing");
        return 0;
    }
    if (doorConfig.dropFileKind < 1 || doorConfig.dropFileKind > 4) fuzzFailure("a drop-file kind outside 1 to 4");
    const auto& dir = doorConfig.dropFilePath;
    if (dir.len == 0 || (dir.at(dir.len) != '\\' && dir.len != dir.capacity))
        fuzzFailure("a drop-file directory without its backslash");
    return 0;
}
