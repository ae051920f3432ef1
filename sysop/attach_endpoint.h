// AttachEndpoint: the door's side of `orvo --attach`. A Unix-domain socket in
// a folder only the door's user can open, the watchers connected to it, and
// the coalesced screen updates they are sent.
//
// The endpoint never blocks the door and never allocates: its descriptors
// join the door's one poll (addPollFds / afterPoll), each watcher has a
// bounded output buffer, and a watcher that falls behind, sends what the
// protocol does not allow, goes away, has not greeted within helloWaitMs or
// leaves a message unfinished for messageWaitMs is dropped. The screen is
// sent at most every updateIntervalMs, as the changed cells since the last
// update, so the caller's output rate does not depend on the watchers.
//
// One pass takes at most acceptsPerPass new connections, so a stream of them
// cannot hold the door's wait; out of descriptors, the connection waiting is
// refused (through a descriptor kept in reserve) and the listener leaves the
// poll for acceptBackoffMs instead of waking it again at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include <poll.h>
#include <sys/types.h>

#include "sysop/attach_protocol.h"
#include "sysop/console.h"
#include "platform/unique_fd.h"

// The folder (relative to the door's folder) that holds the sockets, and the
// socket of a node in it; returns the path's length (0 when it does not fit).
constexpr const char* attachFolder = ".orvo-attach";
int attachSocketPath(int node, char* out, std::size_t room);

class AttachEndpoint {
public:
    static constexpr int maxWatchers = 8;
    static constexpr unsigned updateIntervalMs = 40;
    static constexpr std::size_t outputRoom = 32768;
    static constexpr int maxPollFds = maxWatchers + 1;
    static constexpr int acceptsPerPass = 4;
    static constexpr unsigned helloWaitMs = 3000;
    static constexpr unsigned messageWaitMs = 3000;
    static constexpr unsigned acceptBackoffMs = 500;

    // The peer's user id of a connected socket; false when it cannot be told.
    // Tests put a stand-in here.
    using PeerUid = bool (*)(int fd, uid_t& uid);
    static bool socketPeerUid(int fd, uid_t& uid);
    // Takes the next connection off the listener (a descriptor, or -1 with
    // errno set). Tests put a stand-in here.
    using AcceptConnection = int (*)(int listener);
    static int acceptConnection(int listener);

    using KeySink = attach::WatcherInput::KeySink;

    AttachEndpoint() = default;
    ~AttachEndpoint() { close(); }
    AttachEndpoint(const AttachEndpoint&) = delete;
    AttachEndpoint& operator=(const AttachEndpoint&) = delete;

    // Starts listening for the node's watchers in the current folder. On
    // failure returns false with `why` set to the cause (errno value, or
    // EEXIST when another live door has the node's socket, EPERM when the
    // folder is not the user's own).
    bool open(int node, int& why);
    // Tells every watcher the door has ended (after the last screen), waits
    // a little for their buffers to go out, and removes the socket.
    void finish(const LocalConsole& screen);
    // Drops every watcher and removes the socket, without a last word.
    void close();
    bool listening() const { return listener_.get() >= 0; }
    int watcherCount() const;

    void setKeySink(KeySink sink, void* context) {
        sink_ = sink;
        sinkContext_ = context;
    }
    void setPeerUid(PeerUid peer) { peerUid_ = peer; }
    void setAcceptConnection(AcceptConnection accept) { acceptConnection_ = accept; }

    // Adds the endpoint's descriptors to a poll set (at most maxPollFds);
    // returns how many. The listener is left out while accepting backs off.
    int addPollFds(pollfd* fds, int room);
    // Serves what poll() reported on the descriptors addPollFds added (fds
    // points at the first of them), drops the watchers past their time and
    // sends the update when it is due.
    void afterPoll(const pollfd* fds, int n, const LocalConsole& screen, uint64_t nowMs);
    // Milliseconds until the next screen update is due; -1 when none is.
    int msUntilUpdate(const LocalConsole& screen, uint64_t nowMs) const;
    // Milliseconds until an update may go to the watchers (0: now), the
    // screen changed or not; -1 when there is no watcher.
    int msUntilUpdateMayGo(uint64_t nowMs) const;
    // Milliseconds until the endpoint next has something to do with no
    // descriptor reporting (an update, a watcher's time running out, the end
    // of a back-off); -1 when nothing is due.
    int msUntilDue(const LocalConsole& screen, uint64_t nowMs) const;
    // Sends the update once it is due.
    void update(const LocalConsole& screen, uint64_t nowMs);

private:
    struct Watcher {
        UniqueFd fd;
        attach::WatcherInput input;
        uint8_t out[outputRoom];
        std::size_t outStart = 0, outEnd = 0;
        uint64_t acceptedAt = 0;     // for the hello's wait
        uint64_t messageSince = 0;   // the unfinished message's start; 0: none
        void clear() {
            fd.reset();
            input = attach::WatcherInput{};
            outStart = outEnd = 0;
            acceptedAt = messageSince = 0;
        }
        // When the watcher is to be dropped unless it sends on; 0: never.
        uint64_t dropAt() const;
    };

    // Closes the listener and removes the socket (and the folder, when empty).
    void stopListening();
    void accept(const LocalConsole& screen, uint64_t nowMs);
    void refuse(int fd, const char* reason);
    void acceptOutOfDescriptors(uint64_t nowMs);
    void dropLate(uint64_t nowMs);
    void readFrom(Watcher& w, uint64_t nowMs);
    void queue(Watcher& w, const uint8_t* bytes, std::size_t n);
    void writeOut(Watcher& w);
    void sendUpdate(const LocalConsole& screen, uint64_t nowMs);

    UniqueFd listener_;
    char path_[108] = {};
    Watcher watchers_[maxWatchers];
    int pollOrder_[maxWatchers + 1] = {};  // the watcher of each added slot after the listener
    int polled_ = 0;
    attach::ScreenDiffer differ_;
    uint8_t scratch_[attach::ScreenDiffer::maxDiff + attach::headerSize + attach::screenPayload] = {};
    uint64_t lastUpdate_ = 0;
    KeySink sink_ = nullptr;
    void* sinkContext_ = nullptr;
    PeerUid peerUid_ = socketPeerUid;
    AcceptConnection acceptConnection_ = acceptConnection;
    UniqueFd reserve_;              // given up for a moment to refuse when out of descriptors
    uint64_t backoffUntil_ = 0;     // the listener stays out of the poll until then; 0: no back-off
};
