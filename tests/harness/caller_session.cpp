#include "tests/harness/caller_session.h"

#include "term/caller_screen.h"
#include "door/door_state.h"
#include "door/multitasker.h"
#include "kit/session.h"
#include "tests/harness/fake_platform.h"

void startCallerSession(FakePlatform& fake, bool local) {
    resetProgramState();
    initDoor();
    multitaskerKind = plainDos;
    callerScreen.localMode = local;
    callerInfo.comPort = local ? 0 : 1;
    callerInfo.callerBaud = local ? 0 : 38400;
    callerInfo.timeLeftMinutes = 60;
    callerInfo.handle = "Tester";
    sessionState.startTime = fake.clockNow();
    sessionState.lastActivity = fake.clockNow();
    sessionState.lastShownMinutes = 60;
    fake.carrier = true;
    // The start-up's first screen has set the caller's colours: the terminal
    // holds the console's attribute.
    callerScreen.coloursKnown = !local;
}
