// The door state: the three program-wide records every door module reads and
// writes directly, and the operation that gives them their defaults.
#pragma once

#include <cstdint>

#include "platform/clock_time.h"
#include "support/path_text.h"
#include "support/short_string.h"

// Which drop file the board writes.
enum DropFileKind : uint8_t {
    dropVivid = 1,    // VIVID<node>.SYS
    dropDorinfo = 2,  // DORINFO<node>.DEF
    dropDoorSys = 3,  // DOOR.SYS
    dropDoor32 = 4,   // DOOR32.SYS
};

struct DoorConfig {
    ShortString<20> configFileName;
    ShortString<30> doorName;
    uint8_t chatSysopFg = 0;
    uint8_t chatSysopBg = 0;
    uint8_t chatUserFg = 0;
    uint8_t chatUserBg = 0;
    uint8_t statusBackColour = 0;
    uint8_t statusBracketColour = 0;
    uint8_t statusLabelColour = 0;
    uint8_t statusValueColour = 0;
    ShortString<60> timeUpMessage;
    ShortString<60> inactivityMessage;
    ShortString<60> inactivityWarning;
    int16_t inactivityMinutes = 0;
    ShortString<60> kickMessage;
    ShortString<60> statusMessage;
    ShortString<30> sysopName;
    ShortString<40> bbsName;
    uint8_t dropFileKind = 0;
    PathText dropFilePath;  // the drop file's folder, whole
};

struct CallerInfo {
    uint8_t nodeNumber = 0;
    uint16_t userNumber = 0;
    ShortString<30> realName;
    ShortString<30> handle;
    ShortString<30> location;
    int16_t timeLeftMinutes = 0;
    uint16_t securityLevel = 0;
    uint8_t comPort = 0;       // 1 = first port; 0 = local caller
    int32_t callerBaud = 0;    // 0 = local caller
    int32_t portBaud = 0;
    ShortString<14> phoneNumber;
    ShortString<8> birthDate;
};

struct SessionState {
    bool localLoginRequested = false;
    bool keyFromLocal = false;
    ClockTime startTime;
    int16_t lastShownMinutes = 0;
    bool inChat = false;
    bool chatEnd = false;
    bool keyHelpShown = false;
    bool fossilActive = false;
    ClockTime lastActivity;
    bool inactivityWarned = false;
    // What the command line settled, which a drop file must not undo.
    bool nodeSwitchGiven = false;    // "/N<node>"
    bool handleSwitchGiven = false;  // "/H<fd>"
    // Nothing more is offered to the line on the way out: the door dropped
    // it itself, or the call ends while output waits for a caller who takes
    // none.
    bool lineGivenUp = false;
    // /A: ask the terminal at start-up whether it is UTF-8 (the answer, as
    // /U's, goes to setCallerCharset).
    bool askCharset = false;
    // Since when the caller's link has taken no byte of the door's output
    // while the door waits for room in it.
    ClockTime outputStalledSince;
};


extern DoorConfig doorConfig;
extern CallerInfo callerInfo;
extern SessionState sessionState;

// Sets the caller's node: in callerInfo, and for the lines of the board's log.
void setCallerNode(uint8_t node);

// Gives DoorConfig (and a few session flags) their defaults.
void initDoorSettings();

// Whether the session has no caller link, the caller's terminal's colours and
// the More prompt are the output's: callerScreen (term/caller_screen.h).

// Puts all three records (and callerScreen) back to zero, as at program start (for tests that run
// several sessions in one process).
void resetDoorState();
