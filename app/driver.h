// The message door: its description for the kit, and its body.
#pragma once

#include "orvo/door.h"

// The door's name, program name, version, help, configuration file and
// setup mode, as the kit takes them.
const orvo::DoorInfo& messageDoorInfo();
// The main screen with its menu until Quit, then the farewell.
void messageDoorBody();
// The whole session on the platform in place (tests on the scripted one).
[[noreturn]] void runProgram();
