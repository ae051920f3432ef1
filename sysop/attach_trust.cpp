/*
 * Decides whether a watcher may go on towards a door's socket, and words the reason when it may
 * not. Both checks compare with the user id the caller passes in and start from a verdict of no,
 * so a yes has to be set explicitly. connectToDoor() runs the folder check before it connects, and
 * the peer check on the connected socket before it sends a byte.
 */
#include "sysop/attach_trust.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "sysop/attach_endpoint.h"

namespace {

AttachTrust refused(const char* format, ...) __attribute__((format(printf, 1, 2)));

AttachTrust refused(const char* format, ...) {
    AttachTrust t;
    va_list args;
    va_start(args, format);
    std::vsnprintf(t.why, sizeof t.why, format, args);
    va_end(args);
    return t;
}

}  // namespace

AttachTrust judgeAttachFolder(const char* path, uid_t user) {
    struct stat st;
    // lstat looks at the name itself, so a link shows as a link and not as the folder it points
    // to.
    if (::lstat(path, &st) != 0) {
        if (errno == ENOENT) {
            AttachTrust t;
            t.missing = true;
            std::snprintf(t.why, sizeof t.why, "no door runs on this node in this folder");
            return t;
        }
        return refused("cannot attach: %s: %s", path, std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) return refused("refusing to attach: %s is a symbolic link, not the door's own folder", path);
    if (!S_ISDIR(st.st_mode)) return refused("refusing to attach: %s is not a folder", path);
    if (st.st_uid != user)
        return refused("refusing to attach: %s belongs to user %u, not to this one (only the user the door runs as may attach)",
                       path, static_cast<unsigned>(st.st_uid));
    // One group or other bit is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0)
        return refused("refusing to attach: %s has mode %04o, which lets other users in (a door keeps it 0700)", path,
                       static_cast<unsigned>(st.st_mode & 07777));
    AttachTrust t;
    t.trusted = true;
    return t;
}

AttachTrust judgeDoorPeer(int fd, uid_t user) {
    uid_t peer = 0;
    if (!AttachEndpoint::socketPeerUid(fd, peer)) return refused("refusing to attach: the socket's owner cannot be told: %s", std::strerror(errno));
    if (peer != user)
        return refused("refusing to attach: the socket is served by user %u, not by this one (it is no door of this user)",
                       static_cast<unsigned>(peer));
    AttachTrust t;
    t.trusted = true;
    return t;
}
