#include "sysop/attach_endpoint.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "platform/monotonic_clock.h"

namespace {

bool fillAddress(const char* path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::size_t n = std::strlen(path);
    if (n >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path, n);
    return true;
}

// The sockets' folder: made with mode 0700, or taken as it is when it is the
// user's own folder that nobody else may enter.
int prepareFolder() {
    if (::mkdir(attachFolder, 0700) == 0) return 0;
    if (errno != EEXIST) return errno;
    struct stat st;
    if (::lstat(attachFolder, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return EPERM;
    if ((st.st_mode & 077) != 0 && ::chmod(attachFolder, 0700) != 0) return errno;
    return 0;
}

// Whether a door still listens on the socket at path. The probe never waits:
// a listener whose queue is full (its door stopped, say) refuses it at once
// with EAGAIN, and it is there all the same.
bool someoneListens(const sockaddr_un& addr) {
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (probe.get() < 0) return false;
    return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN;
}

}  // namespace

int attachSocketPath(int node, char* out, std::size_t room) {
    int n = std::snprintf(out, room, "%s/node%d", attachFolder, node);
    if (n < 0 || static_cast<std::size_t>(n) >= room) return 0;
    return n;
}

bool AttachEndpoint::socketPeerUid(int fd, uid_t& uid) {
    ucred cred;
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    uid = cred.uid;
    return true;
}

int AttachEndpoint::acceptConnection(int listener) {
    return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

uint64_t AttachEndpoint::Watcher::dropAt() const {
    if (fd.get() < 0) return 0;
    if (!input.greeted()) return acceptedAt + helloWaitMs;
    if (messageSince != 0) return messageSince + messageWaitMs;
    return 0;
}

bool AttachEndpoint::open(int node, int& why) {
    close();
    why = 0;
    sockaddr_un addr;
    if (attachSocketPath(node, path_, sizeof path_) == 0 || !fillAddress(path_, addr)) {
        why = ENAMETOOLONG;
        return false;
    }
    if (int e = prepareFolder()) {
        why = e;
        path_[0] = '\0';
        return false;
    }
    UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.get() < 0) {
        why = errno;
        path_[0] = '\0';
        return false;
    }
    // The folder keeps others out already; the socket itself is the owner's only too.
    mode_t oldMask = ::umask(077);
    int r = ::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (r != 0 && errno == EADDRINUSE) {
        // A socket file is there: a crashed door's is replaced, a live door's is left alone.
        if (someoneListens(addr)) {
            ::umask(oldMask);
            why = EEXIST;
            path_[0] = '\0';
            return false;
        }
        ::unlink(path_);
        r = ::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    }
    int bindErr = errno;
    ::umask(oldMask);
    if (r != 0 || ::listen(s.get(), maxWatchers) != 0) {
        why = r != 0 ? bindErr : errno;
        if (r == 0) ::unlink(path_);
        path_[0] = '\0';
        return false;
    }
    listener_ = std::move(s);
    reserve_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    backoffUntil_ = 0;
    differ_.reset();
    lastUpdate_ = 0;
    return true;
}

int AttachEndpoint::watcherCount() const {
    int n = 0;
    for (const Watcher& w : watchers_)
        if (w.fd.get() >= 0) ++n;
    return n;
}

void AttachEndpoint::stopListening() {
    listener_.reset();
    reserve_.reset();
    backoffUntil_ = 0;
    if (path_[0]) ::unlink(path_);
    ::rmdir(attachFolder);  // only when no other node's socket is in it
    path_[0] = '\0';
}

void AttachEndpoint::close() {
    for (Watcher& w : watchers_) w.clear();
    if (listener_.get() >= 0) stopListening();
    path_[0] = '\0';
    polled_ = 0;
}

void AttachEndpoint::finish(const LocalConsole& screen) {
    if (listener_.get() < 0) return;
    stopListening();  // nobody new from here on
    sendUpdate(screen, monotonicMs());
    uint8_t end[attach::headerSize];
    std::size_t n = attach::writeSimple(attach::msgEnd, end, sizeof end);
    for (Watcher& w : watchers_)
        if (w.fd.get() >= 0) queue(w, end, n);
    // What is still buffered gets a short while to go out.
    const uint64_t deadline = monotonicMs() + 500;
    for (;;) {
        pollfd fds[maxWatchers];
        int order[maxWatchers];
        int k = 0;
        for (int i = 0; i < maxWatchers; ++i) {
            Watcher& w = watchers_[i];
            if (w.fd.get() >= 0 && w.outEnd > w.outStart) {
                fds[k] = pollfd{w.fd.get(), POLLOUT, 0};
                order[k++] = i;
            }
        }
        uint64_t now = monotonicMs();
        if (k == 0 || now >= deadline) break;
        if (::poll(fds, static_cast<nfds_t>(k), static_cast<int>(deadline - now)) <= 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int j = 0; j < k; ++j)
            if (fds[j].revents) writeOut(watchers_[order[j]]);
    }
    for (Watcher& w : watchers_) w.clear();
    polled_ = 0;
}

int AttachEndpoint::addPollFds(pollfd* fds, int room) {
    polled_ = 0;
    if (listener_.get() < 0 || room < 1) return 0;
    // The listener's slot stays first; backing off, it asks for nothing.
    fds[0] = pollfd{backoffUntil_ ? -1 : listener_.get(), POLLIN, 0};
    int n = 1;
    for (int i = 0; i < maxWatchers && n < room; ++i) {
        Watcher& w = watchers_[i];
        if (w.fd.get() < 0) continue;
        short events = POLLIN;
        if (w.outEnd > w.outStart) events |= POLLOUT;
        fds[n] = pollfd{w.fd.get(), events, 0};
        pollOrder_[n] = i;
        ++n;
    }
    polled_ = n;
    return n;
}

void AttachEndpoint::afterPoll(const pollfd* fds, int n, const LocalConsole& screen, uint64_t nowMs) {
    if (n > polled_) n = polled_;
    for (int k = 1; k < n; ++k) {
        Watcher& w = watchers_[pollOrder_[k]];
        if (w.fd.get() < 0 || w.fd.get() != fds[k].fd) continue;
        if (fds[k].revents & POLLOUT) writeOut(w);
        if (w.fd.get() >= 0 && (fds[k].revents & (POLLIN | POLLHUP | POLLERR))) readFrom(w, nowMs);
    }
    if (backoffUntil_ && nowMs >= backoffUntil_) backoffUntil_ = 0;
    if (n > 0 && fds[0].fd >= 0 && (fds[0].revents & POLLIN)) accept(screen, nowMs);
    polled_ = 0;
    dropLate(nowMs);
    update(screen, nowMs);
}

// A watcher that has not greeted in time, or has left a message unfinished
// for too long, holds a slot it does not use: it goes.
void AttachEndpoint::dropLate(uint64_t nowMs) {
    for (Watcher& w : watchers_) {
        const uint64_t at = w.dropAt();
        if (at != 0 && nowMs >= at) w.clear();
    }
}

void AttachEndpoint::refuse(int fd, const char* reason) {
    uint8_t msg[attach::headerSize + 256];
    std::size_t n = attach::writeRefused(reason, msg, sizeof msg);
    (void)!::send(fd, msg, n, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// At most acceptsPerPass connections a pass: the rest wait in the
// listener's queue for the next pass, and the door's other sources are
// served in between.
void AttachEndpoint::accept(const LocalConsole& screen, uint64_t nowMs) {
    for (int taken = 0; taken < acceptsPerPass; ++taken) {
        UniqueFd fd(acceptConnection_(listener_.get()));
        if (fd.get() < 0) {
            if (errno == EMFILE || errno == ENFILE) acceptOutOfDescriptors(nowMs);
            return;  // nobody more waits (or a transient fault: the next poll tells)
        }
        uid_t uid = 0;
        if (!peerUid_(fd.get(), uid) || uid != ::geteuid()) {
            refuse(fd.get(), "only the user the door runs as may attach");
            continue;
        }
        Watcher* slot = nullptr;
        for (Watcher& w : watchers_)
            if (w.fd.get() < 0) {
                slot = &w;
                break;
            }
        if (!slot) {
            refuse(fd.get(), "too many watchers on this node");
            continue;
        }
        // The others are brought up to now first, so the new one's whole
        // screen and everybody's next update start from the same state.
        sendUpdate(screen, nowMs);
        slot->clear();
        slot->fd = std::move(fd);
        slot->acceptedAt = nowMs;
        // The first watcher's screen is the differ's start as well.
        std::size_t n = differ_.primed() ? attach::writeScreen(screen, scratch_, sizeof scratch_)
                                         : differ_.diff(screen, scratch_, sizeof scratch_);
        if (n > 0) lastUpdate_ = nowMs;
        queue(*slot, scratch_, n);
    }
}

// The door is out of descriptors with a connection waiting: the one kept in
// reserve is given up to take it and refuse it, and the listener backs off
// (a connection left waiting would wake every poll at once).
void AttachEndpoint::acceptOutOfDescriptors(uint64_t nowMs) {
    backoffUntil_ = nowMs + acceptBackoffMs;
    if (backoffUntil_ == 0) backoffUntil_ = 1;
    if (!reserve_) return;
    reserve_.reset();
    {
        UniqueFd fd(acceptConnection_(listener_.get()));
        if (fd.get() >= 0) refuse(fd.get(), "the door is out of descriptors: try again later");
    }
    reserve_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

void AttachEndpoint::readFrom(Watcher& w, uint64_t nowMs) {
    uint8_t bytes[512];
    for (int rounds = 0; rounds < 4; ++rounds) {  // bounded: a flooding watcher cannot hold the door here
        ssize_t n = ::recv(w.fd.get(), bytes, sizeof bytes, MSG_DONTWAIT);
        if (n == 0) {
            w.clear();
            return;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            w.clear();
            return;
        }
        if (w.input.feed(bytes, static_cast<std::size_t>(n), sink_, sinkContext_) != attach::WatcherInput::Status::ok) {
            w.clear();
            return;
        }
        // The time a message may take runs from its first byte.
        if (!w.input.midMessage()) w.messageSince = 0;
        else if (w.messageSince == 0) w.messageSince = nowMs;
        if (static_cast<std::size_t>(n) < sizeof bytes) return;
    }
}

void AttachEndpoint::queue(Watcher& w, const uint8_t* bytes, std::size_t n) {
    if (w.fd.get() < 0 || n == 0) return;
    if (w.outStart > 0 && w.outEnd + n > outputRoom) {
        std::memmove(w.out, w.out + w.outStart, w.outEnd - w.outStart);
        w.outEnd -= w.outStart;
        w.outStart = 0;
    }
    if (w.outEnd + n > outputRoom) {  // fallen behind: it goes, the call does not wait
        w.clear();
        return;
    }
    std::memcpy(w.out + w.outEnd, bytes, n);
    w.outEnd += n;
    writeOut(w);
}

void AttachEndpoint::writeOut(Watcher& w) {
    while (w.fd.get() >= 0 && w.outEnd > w.outStart) {
        ssize_t k = ::send(w.fd.get(), w.out + w.outStart, w.outEnd - w.outStart, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) w.clear();
            return;
        }
        w.outStart += static_cast<std::size_t>(k);
    }
    if (w.outStart == w.outEnd) w.outStart = w.outEnd = 0;
}

int AttachEndpoint::msUntilUpdate(const LocalConsole& screen, uint64_t nowMs) const {
    if (!differ_.changed(screen)) return -1;
    return msUntilUpdateMayGo(nowMs);
}

int AttachEndpoint::msUntilUpdateMayGo(uint64_t nowMs) const {
    if (listener_.get() < 0 || watcherCount() == 0) return -1;
    uint64_t due = lastUpdate_ + updateIntervalMs;
    return nowMs >= due ? 0 : static_cast<int>(due - nowMs);
}

int AttachEndpoint::msUntilDue(const LocalConsole& screen, uint64_t nowMs) const {
    int due = msUntilUpdate(screen, nowMs);
    auto sooner = [&](uint64_t at) {
        if (at == 0) return;
        const int ms = nowMs >= at ? 0 : static_cast<int>(at - nowMs);
        if (due < 0 || ms < due) due = ms;
    };
    for (const Watcher& w : watchers_) sooner(w.dropAt());
    sooner(backoffUntil_);
    return due;
}

void AttachEndpoint::update(const LocalConsole& screen, uint64_t nowMs) {
    if (msUntilUpdate(screen, nowMs) == 0) sendUpdate(screen, nowMs);
}

void AttachEndpoint::sendUpdate(const LocalConsole& screen, uint64_t nowMs) {
    if (watcherCount() == 0) {
        differ_.reset();  // the next watcher's screen is whole anyway
        return;
    }
    if (!differ_.changed(screen)) return;
    std::size_t n = differ_.diff(screen, scratch_, sizeof scratch_);
    lastUpdate_ = nowMs;
    for (Watcher& w : watchers_)
        if (w.fd.get() >= 0) queue(w, scratch_, n);
}
