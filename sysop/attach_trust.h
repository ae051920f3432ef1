// What the watcher checks before it trusts a door's socket: the folder that
// holds the sockets is its own user's, private and no symbolic link, and the
// process that listens on the socket runs as that same user. Anyone else
// could have planted the folder and a socket in a door folder they may
// write, and would see the sysop's screen drawn from their bytes and every
// key the sysop types.
#pragma once

#include <cstddef>
#include <sys/types.h>

struct AttachTrust {
    bool trusted = false;
    bool missing = false;  // no such folder: no door has run here
    char why[200] = {};    // one plain line when not trusted
};

// The sockets' folder at `path`, for a watcher running as `user`.
AttachTrust judgeAttachFolder(const char* path, uid_t user);
// The process at the other end of a connected socket, for a watcher running
// as `user`.
AttachTrust judgeDoorPeer(int fd, uid_t user);
