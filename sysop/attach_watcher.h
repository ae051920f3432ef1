// `orvo --attach [NODE]`: watch and take over the call of the door that runs
// for NODE in the current folder.
#pragma once

// Runs the watcher until it detaches (Ctrl-]) or the door ends; returns the
// exit code (0 then, 1 when it cannot attach or loses the door).
int runAttachWatcher(int node);

// The node of the command line's argument after --attach (none: node 1);
// false when it is not a node number.
bool attachNodeFromArgument(const char* text, int& node);
