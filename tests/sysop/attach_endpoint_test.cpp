#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include "sysop/attach_endpoint.h"
#include "sysop/attach_protocol.h"
#include "tests/harness/pty_tools.h"
#include "tests/harness/temp_dir.h"

using namespace attach;

namespace {

UniqueFd connectTo(int node) {
    char path[108];
    attachSocketPath(node, path, sizeof path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fd.reset();
    return fd;
}

void sendHello(int fd) {
    uint8_t b[8];
    writeAllTo(fd, std::string(reinterpret_cast<char*>(b), writeHello(b, sizeof b)));
}

void sendKeys(int fd, const std::string& keys) {
    uint8_t b[300];
    std::size_t n = writeKeys(reinterpret_cast<const uint8_t*>(keys.data()), keys.size(), b, sizeof b);
    writeAllTo(fd, std::string(reinterpret_cast<char*>(b), n));
}

struct Door {
    AttachEndpoint endpoint;
    LocalConsole screen;
    std::string keys;
    uint64_t now = 1000;

    Door() {
        endpoint.setKeySink(
            [](void* ctx, const uint8_t* b, std::size_t n) {
                static_cast<Door*>(ctx)->keys.append(reinterpret_cast<const char*>(b), n);
            },
            this);
    }
    // Opens the endpoint for node 1; a failure says why.
    ::testing::AssertionResult opens() {
        int why = 0;
        if (endpoint.open(1, why)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::strerror(why);
    }
    // One pass of the door's wait: poll (without blocking), serve, update.
    // `ms` is the time the pass stands for; poll() waits at most pollMs of it.
    void pass(int ms = 10, int pollMs = 10) {
        pollfd fds[AttachEndpoint::maxWatchers + 1];
        int n = endpoint.addPollFds(fds, AttachEndpoint::maxWatchers + 1);
        ::poll(fds, static_cast<nfds_t>(n), pollMs < ms ? pollMs : ms);
        now += static_cast<uint64_t>(ms);
        endpoint.afterPoll(fds, n, screen, now);
    }
    void passes(int count) {
        for (int i = 0; i < count; ++i) pass();
    }
    void write(int row, const char* text) {
        screen.gotoXY(1, row);
        screen.write(text);
    }
};

// What a watcher received, applied to its screen copy.
struct Watcher {
    UniqueFd fd;
    WatchedScreen screen;
    WatchedScreen::Status status = WatchedScreen::Status::ok;
    bool closed = false;
    void read(int ms = 50) {
        std::string got = readFor(fd.get(), ms, ms < 20 ? ms : 20);
        status = screen.feed(reinterpret_cast<const uint8_t*>(got.data()), got.size());
        char b;
        closed = ::recv(fd.get(), &b, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
    }
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < screenColumns; ++c) s += static_cast<char>(screen.screen().cells[r - 1][c].ch);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

class AttachEndpointTest : public ::testing::Test {
protected:
    void SetUp() override { dir.enter(); }
    TempDir dir;
};

TEST_F(AttachEndpointTest, WatchersSeeTheScreenAtOnceThenItsChangesAndTheirKeysReachTheDoor) {
    Door door;
    door.write(1, "before anyone watched");
    ASSERT_TRUE(door.opens());
    // Only the door's user may open the folder and the socket.
    struct stat st;
    ASSERT_EQ(::lstat(attachFolder, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(".orvo-attach/node1", &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    Watcher a;
    a.fd = connectTo(1);
    ASSERT_GE(a.fd.get(), 0);
    sendHello(a.fd.get());
    door.passes(3);
    a.read();
    ASSERT_TRUE(a.screen.hasScreen());
    EXPECT_EQ(a.row(1), "before anyone watched");

    door.write(2, "a change");
    door.passes(6);
    a.read();
    EXPECT_EQ(a.row(2), "a change");

    // A second watcher starts from the screen as it is now; both follow on.
    Watcher b;
    b.fd = connectTo(1);
    sendHello(b.fd.get());
    door.passes(3);
    b.read();
    EXPECT_EQ(b.row(2), "a change");
    door.write(3, "for both");
    door.passes(6);
    a.read();
    b.read();
    EXPECT_EQ(a.row(3), "for both");
    EXPECT_EQ(b.row(3), "for both");
    EXPECT_EQ(door.endpoint.watcherCount(), 2);

    sendKeys(a.fd.get(), "\x1b" "c");
    sendKeys(b.fd.get(), "hi");
    door.passes(3);
    EXPECT_NE(door.keys.find("\x1b" "c"), std::string::npos);
    EXPECT_NE(door.keys.find("hi"), std::string::npos);

    // The door's end: the last screen, then the end, then the socket is gone.
    door.write(4, "Returning to the board..");
    door.endpoint.finish(door.screen);
    a.read();
    b.read();
    EXPECT_EQ(a.status, WatchedScreen::Status::ended);
    EXPECT_EQ(b.status, WatchedScreen::Status::ended);
    EXPECT_EQ(a.row(4), "Returning to the board..");
    EXPECT_NE(::lstat(".orvo-attach/node1", &st), 0);
}

// Many screen changes between two passes of the wait go out as one update.
TEST_F(AttachEndpointTest, ChangesAreCoalescedIntoFewUpdates) {
    Door door;
    ASSERT_TRUE(door.opens());
    Watcher a;
    a.fd = connectTo(1);
    sendHello(a.fd.get());
    door.passes(2);
    a.read();
    std::size_t bytes = 0;
    for (int i = 0; i < 200; ++i) {
        door.write(5, i % 2 ? "odd " : "even");
        door.pass(1);  // a pass each millisecond: at most one update per interval
        std::string got = readFor(a.fd.get(), 1, 1);
        bytes += got.size();
        a.screen.feed(reinterpret_cast<const uint8_t*>(got.data()), got.size());
    }
    door.passes(6);
    a.read();
    EXPECT_EQ(a.row(5), "odd");
    // 200 ms of changes: about five updates of a few cells each.
    EXPECT_LT(bytes, 200u);
}

// The fault this keeps out: a watcher that stops reading filled the door's
// buffer, and the door then waited for it (the caller's output with it).
TEST_F(AttachEndpointTest, AWatcherThatStopsReadingIsDroppedAndTheOthersGoOn) {
    Door door;
    ASSERT_TRUE(door.opens());
    Watcher stuck, live;
    stuck.fd = connectTo(1);
    live.fd = connectTo(1);
    int small = 4096;
    ::setsockopt(stuck.fd.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sendHello(stuck.fd.get());
    sendHello(live.fd.get());
    door.passes(2);
    for (int i = 0; i < 400 && door.endpoint.watcherCount() == 2; ++i) {
        for (int r = 1; r <= 25; ++r) {
            char row[81];
            std::memset(row, 'a' + (i + r) % 26, 80);
            row[80] = 0;
            door.write(r, row);
        }
        door.pass(40, 0);
        live.read(5);
    }
    EXPECT_EQ(door.endpoint.watcherCount(), 1) << "the stuck watcher is dropped";
    door.write(1, "still here");
    door.passes(6);
    live.read();
    EXPECT_EQ(live.row(1).substr(0, 10), "still here");
}

TEST_F(AttachEndpointTest, GarbageOrAGoneWatcherIsDroppedWithoutAKey) {
    Door door;
    ASSERT_TRUE(door.opens());
    Watcher noise, gone, keeps;
    noise.fd = connectTo(1);
    gone.fd = connectTo(1);
    keeps.fd = connectTo(1);
    sendHello(keeps.fd.get());
    sendHello(gone.fd.get());
    door.passes(2);
    writeAllTo(noise.fd.get(), "GET / HTTP/1.0\r\n\r\n");
    gone.fd.reset();
    door.passes(4);
    EXPECT_EQ(door.endpoint.watcherCount(), 1);
    EXPECT_EQ(door.keys, "");
    noise.read();
    EXPECT_TRUE(noise.closed);
}

// The credential check, with a stand-in for the peer's user id: another user
// is refused with a reason and never becomes a watcher.
TEST_F(AttachEndpointTest, AnotherUserIsRefused) {
    Door door;
    door.endpoint.setPeerUid([](int, uid_t& uid) {
        uid = ::geteuid() + 1;
        return true;
    });
    ASSERT_TRUE(door.opens());
    Watcher other;
    other.fd = connectTo(1);
    sendHello(other.fd.get());
    sendKeys(other.fd.get(), "\x1b" "h");
    door.passes(3);
    other.read();
    EXPECT_EQ(other.status, WatchedScreen::Status::refused);
    EXPECT_NE(std::string(other.screen.refusal()).find("only the user"), std::string::npos);
    EXPECT_FALSE(other.screen.hasScreen()) << "nothing of the screen";
    EXPECT_EQ(door.endpoint.watcherCount(), 0);
    EXPECT_EQ(door.keys, "");
    // A peer whose credentials cannot be read is refused too.
    door.endpoint.setPeerUid([](int, uid_t&) { return false; });
    Watcher unknown;
    unknown.fd = connectTo(1);
    door.passes(3);
    unknown.read();
    EXPECT_EQ(unknown.status, WatchedScreen::Status::refused);
}

// Whether the endpoint's poll set would wake at once now.
bool wakesAtOnce(AttachEndpoint& endpoint) {
    pollfd fds[AttachEndpoint::maxPollFds];
    const int n = endpoint.addPollFds(fds, AttachEndpoint::maxPollFds);
    return ::poll(fds, static_cast<nfds_t>(n), 0) > 0;
}

// The fault: the endpoint took every waiting connection in one pass, so
// eight processes connecting and closing in a loop held the door's wait
// there and the caller's keys went unanswered for seconds.
TEST_F(AttachEndpointTest, APassTakesAFewConnectionsTheRestWaitForTheNext) {
    Door door;
    ASSERT_TRUE(door.opens());
    // Connections wait in the listener's queue (as many as it holds).
    std::vector<Watcher> waiting(AttachEndpoint::maxWatchers + 2);
    auto connectSome = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            waiting[i].fd = connectTo(1);
            ASSERT_GE(waiting[i].fd.get(), 0);
            sendHello(waiting[i].fd.get());
        }
    };
    connectSome(0, AttachEndpoint::acceptsPerPass + 2);
    door.pass();
    EXPECT_EQ(door.endpoint.watcherCount(), AttachEndpoint::acceptsPerPass);
    EXPECT_TRUE(wakesAtOnce(door.endpoint)) << "the others still wait on the listener";
    door.pass();
    EXPECT_EQ(door.endpoint.watcherCount(), AttachEndpoint::acceptsPerPass + 2);
    connectSome(AttachEndpoint::acceptsPerPass + 2, waiting.size());
    door.passes(3);
    EXPECT_EQ(door.endpoint.watcherCount(), AttachEndpoint::maxWatchers);
    int refused = 0;
    for (Watcher& w : waiting) {
        w.read(20);
        if (w.status == WatchedScreen::Status::refused) ++refused;
    }
    EXPECT_EQ(refused, 2) << "one past the last slot is refused, not left waiting";
}

// The fault: a connection that never said hello, or stopped halfway through
// a message, held its watcher slot for ever; eight of them and the real
// sysop was told "too many watchers on this node".
TEST_F(AttachEndpointTest, WatchersThatNeverGreetOrStopMidMessageAreDropped) {
    const std::string hello = [] {
        uint8_t b[8];
        return std::string(reinterpret_cast<char*>(b), writeHello(b, sizeof b));
    }();
    const std::string keys = [] {
        uint8_t b[16];
        return std::string(reinterpret_cast<char*>(b), writeKeys(reinterpret_cast<const uint8_t*>("abcd"), 4, b, sizeof b));
    }();
    struct Case {
        const char* name;
        std::string sent;
        unsigned boundMs;
    } cases[] = {
        {"connects and says nothing", "", AttachEndpoint::helloWaitMs},
        {"half a hello", hello.substr(0, 2), AttachEndpoint::helloWaitMs},
        {"greets, then half a key message", hello + keys.substr(0, 4), AttachEndpoint::messageWaitMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Door door;
        ASSERT_TRUE(door.opens());
        Watcher silent, live;
        silent.fd = connectTo(1);
        live.fd = connectTo(1);
        sendHello(live.fd.get());
        if (!c.sent.empty()) writeAllTo(silent.fd.get(), c.sent);
        door.passes(2);  // taken, then read
        ASSERT_EQ(door.endpoint.watcherCount(), 2);
        // The wait is told when to look again, so the drop needs no other wake-up.
        const int due = door.endpoint.msUntilDue(door.screen, door.now);
        EXPECT_GE(due, 0);
        EXPECT_LE(due, static_cast<int>(c.boundMs));
        door.pass(static_cast<int>(c.boundMs) - 200, 0);
        EXPECT_EQ(door.endpoint.watcherCount(), 2) << "within its time it stays";
        door.pass(200, 0);
        EXPECT_EQ(door.endpoint.watcherCount(), 1);
        silent.read(20);
        EXPECT_TRUE(silent.closed);
        // The live watcher, idle but never halfway through a message, stays.
        door.pass(10 * static_cast<int>(c.boundMs), 0);
        sendKeys(live.fd.get(), "k");
        door.pass();
        EXPECT_EQ(door.endpoint.watcherCount(), 1);
        EXPECT_EQ(door.keys, "k");
    }
}

// Lowers the soft descriptor limit and fills every descriptor below it; the
// limit and the descriptors come back when it ends.
struct NoDescriptorsLeft {
    rlimit saved{};
    std::vector<UniqueFd> fillers;
    NoDescriptorsLeft() {
        getrlimit(RLIMIT_NOFILE, &saved);
        UniqueFd probe(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(probe.get()) + 8;
        probe.reset();
        setrlimit(RLIMIT_NOFILE, &low);
        for (;;) {
            UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (fd.get() < 0) break;
            fillers.push_back(std::move(fd));
        }
    }
    ~NoDescriptorsLeft() {
        fillers.clear();
        setrlimit(RLIMIT_NOFILE, &saved);
    }
};

// The fault: out of descriptors with a watcher waiting, accept() failed, the
// connection stayed, and every poll woke again at once: a whole core spun
// for as long as it lasted.
TEST_F(AttachEndpointTest, OutOfDescriptorsAWaitingWatcherIsRefusedAndTheListenerBacksOff) {
    Door door;
    ASSERT_TRUE(door.opens());
    Watcher first, second;
    first.fd = connectTo(1);
    second.fd = connectTo(1);
    sendHello(first.fd.get());
    sendHello(second.fd.get());
    {
        NoDescriptorsLeft full;
        ASSERT_FALSE(full.fillers.empty());
        door.pass(10, 0);
        EXPECT_EQ(door.endpoint.watcherCount(), 0);
        EXPECT_FALSE(wakesAtOnce(door.endpoint)) << "a connection still waits, and the poll sleeps";
        const int due = door.endpoint.msUntilDue(door.screen, door.now);
        EXPECT_GT(due, 0);
        EXPECT_LE(due, static_cast<int>(AttachEndpoint::acceptBackoffMs));
    }
    first.read(20);
    EXPECT_EQ(first.status, WatchedScreen::Status::refused) << "told, not left hanging";
    EXPECT_NE(std::string(first.screen.refusal()).find("out of descriptors"), std::string::npos);
    // With descriptors again, the next watcher is taken once the back-off is over.
    door.pass(static_cast<int>(AttachEndpoint::acceptBackoffMs), 0);
    door.passes(2);
    EXPECT_EQ(door.endpoint.watcherCount(), 1);
    second.read(20);
    EXPECT_TRUE(second.screen.hasScreen());

    // The whole system out of descriptors (no reserve helps): the same back-off.
    door.endpoint.setAcceptConnection([](int) {
        errno = ENFILE;
        return -1;
    });
    Watcher third;
    third.fd = connectTo(1);
    door.pass(10, 0);
    EXPECT_FALSE(wakesAtOnce(door.endpoint));
}

TEST_F(AttachEndpointTest, AStaleSocketIsReplacedALiveDoorsIsLeftAlone) {
    ASSERT_EQ(::mkdir(attachFolder, 0700), 0);
    {  // a crashed door's socket: bound, never removed
        UniqueFd s(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, ".orvo-attach/node2");
        ASSERT_EQ(::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    Door door;
    int why = 0;
    ASSERT_TRUE(door.endpoint.open(2, why)) << std::strerror(why);
    Watcher a;
    a.fd = connectTo(2);
    sendHello(a.fd.get());
    door.passes(2);
    a.read();
    EXPECT_TRUE(a.screen.hasScreen());

    Door second;
    EXPECT_FALSE(second.endpoint.open(2, why));
    EXPECT_EQ(why, EEXIST);
    EXPECT_EQ(door.endpoint.watcherCount(), 1) << "the live door keeps its socket and watcher";

    // A live door whose queue of waiting watchers is full (the door stopped,
    // nobody accepts) is still there. (The probe used to wait in connect()
    // for a place in that queue: the second door hung at its start.)
    {
        std::vector<UniqueFd> waiting;
        for (int i = 0; i < 64; ++i) {
            UniqueFd w(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strcpy(addr.sun_path, ".orvo-attach/node2");
            if (::connect(w.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;
            waiting.push_back(std::move(w));
        }
        ASSERT_LT(waiting.size(), 64u) << "the queue never filled";
        EXPECT_FALSE(second.endpoint.open(2, why));
        EXPECT_EQ(why, EEXIST);
    }

    // A folder open to others is closed up; one of another kind is not used.
    door.endpoint.close();
    ::rmdir(attachFolder);
    ASSERT_EQ(::mkdir(attachFolder, 0755), 0);
    ASSERT_EQ(::chmod(attachFolder, 0755), 0);
    ASSERT_TRUE(second.endpoint.open(3, why));
    struct stat st;
    ASSERT_EQ(::lstat(attachFolder, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    second.endpoint.close();
    ::rmdir(attachFolder);
    ASSERT_EQ(::symlink("/tmp", attachFolder), 0);
    EXPECT_FALSE(second.endpoint.open(1, why));
    EXPECT_EQ(why, EPERM);
    ::unlink(attachFolder);
}

}  // namespace
