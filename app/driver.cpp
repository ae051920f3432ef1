// The program driver: start-up, the setup dispatch, the set-up warning, the
// door session, the main screen with its menu, and Quit with the write-back.
#include "app/driver.h"

#include <cstdio>
#include <cstdlib>

#include "door/door_state.h"
#include "platform/command_args.h"
#include "platform/console.h"
#include "support/file_access.h"
#include "support/strings.h"
#include "app/message_store.h"

namespace {

constexpr const char* configName = "orvo.cfg";

// A first command-line word "INIT", in any letter case, asks for setup mode.
bool setupRequested() { return upperCase(paramStr(1)) == "INIT"; }

// Warns the sysop on the local screen when the door has not been set up; the
// missing file stops the program later, where it is opened.
void warnWhenNotSetUp() {
    if (!fileExists(configName) || !fileExists(messageStoreName))
        console.write("The sysop has not initalized Orvo's PLOV. KICK HIS ASS!\r\n");
}

}  // namespace

[[noreturn]] void runProgram() {
    initDoorSettings();
    if (setupRequested()) runSetup();
    warnWhenNotSetUp();
    std::fprintf(stderr, "orvo: the door session is not built yet\n");
    std::abort();
}
