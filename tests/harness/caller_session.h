// A door session already running for a caller, without the start-up: the
// records hold what the start-up would have left (a remote caller on the
// first port with an hour left, or the sysop in local mode), so widgets and
// application code can be driven directly on the fake platform.
#pragma once

class FakePlatform;

// Resets the program state first, like a fresh program.
void startCallerSession(FakePlatform& fake, bool local = false);
