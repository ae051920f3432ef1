// The watcher trusts a door's socket only when the folder that holds it is
// its own user's private folder and the process serving it runs as its own
// user: in a door folder another user may write, that user could plant the
// folder and a socket, be drawn on the sysop's terminal and read every key
// the sysop types. Impostors here are plain listeners that greet at once
// with a screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "sysop/attach_protocol.h"
#include "sysop/console.h"
#include "tests/harness/board_session.h"
#include "tests/harness/other_user.h"
#include "tests/harness/watcher_process.h"

using namespace e2e;

namespace {

// A listener on dir/.orvo-attach/node1 in a child process, which runs as
// `uid` from its listen() on (0: as the test). It sends each caller a whole
// screen and counts the connections and the bytes it is sent, until told
// to stop.
class Impostor {
public:
    Impostor(const std::string& dir, uid_t uid) {
        int ready[2], stop[2], result[2];
        if (pipe(ready) != 0 || pipe(stop) != 0 || pipe(result) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(stop[1]);
            close(result[0]);
            serve(dir + "/.orvo-attach/node1", uid, ready[1], stop[0], result[1]);
        }
        close(ready[1]);
        close(stop[0]);
        close(result[1]);
        stop_ = stop[1];
        result_ = result[0];
        char c = 0;
        listening_ = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
    }
    ~Impostor() { finish(); }
    bool listening() const { return listening_; }
    // Stops it; true when anyone connected or sent a byte.
    bool heardAnything() {
        finish();
        return connections_ > 0 || bytes_ > 0;
    }
    int connections() const { return connections_; }
    long bytes() const { return bytes_; }

private:
    [[noreturn]] static void serve(const std::string& path, uid_t uid, int ready, int stop, int result) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        // The peer credentials a connecting program sees are those of listen().
        if (ok && uid != 0) ok = setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0;
        ok = ok && listen(fd, 4) == 0;
        (void)!write(ready, ok ? "y" : "n", 1);
        int connections = 0;
        long bytes = 0;
        int peer = -1;
        for (;;) {
            pollfd fds[3] = {{stop, POLLIN, 0}, {fd, POLLIN, 0}, {peer, POLLIN, 0}};
            if (poll(fds, 3, 20000) <= 0 || fds[0].revents) break;
            if (fds[1].revents) {
                int c = accept(fd, nullptr, nullptr);
                if (c >= 0) {
                    ++connections;
                    uint8_t screen[attach::headerSize + attach::screenPayload];
                    std::size_t n = attach::writeScreen(console, screen, sizeof screen);
                    (void)!send(c, screen, n, MSG_NOSIGNAL);
                    if (peer >= 0) close(peer);
                    peer = c;
                }
            }
            if (peer >= 0 && fds[2].revents) {
                char buf[512];
                ssize_t n = read(peer, buf, sizeof buf);
                if (n > 0) bytes += n;
                else {
                    close(peer);
                    peer = -1;
                }
            }
        }
        char line[64];
        int k = std::snprintf(line, sizeof line, "%d %ld", connections, bytes);
        (void)!write(result, line, static_cast<std::size_t>(k));
        _exit(0);
    }
    void finish() {
        if (pid_ <= 0) return;
        close(stop_);
        char line[64] = {};
        ssize_t n = read(result_, line, sizeof line - 1);
        if (n > 0) std::sscanf(line, "%d %ld", &connections_, &bytes_);
        close(result_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int stop_ = -1, result_ = -1;
    bool listening_ = false;
    int connections_ = 0;
    long bytes_ = 0;
};

// Runs a watcher in dir; expects it to refuse with a line naming `why`,
// exit 1, and nothing on its terminal.
void expectRefusal(const std::string& dir, const std::string& why) {
    WatcherProcess::Options o;
    o.workDir = dir;
    WatcherProcess w(o);
    w.start();
    EXPECT_EQ(w.waitExit(exitMs), 1);
    EXPECT_NE(w.errors().find(why), std::string::npos) << w.errors();
    EXPECT_EQ(std::count(w.errors().begin(), w.errors().end(), '\n'), 1) << "one plain line: " << w.errors();
    EXPECT_EQ(w.output(), "") << "nothing drawn on the sysop's terminal";
}

// Fault: any folder named .orvo-attach was taken as the door's; a planted
// one of a loose mode, another owner or a symbolic link to a folder of the
// planter's got the sysop's screen and keys.
TEST(AttachTrust, AFolderThatIsNotTheUsersPrivateOneIsRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;
        bool symlink;
        const char* why;
    };
    const Case cases[] = {
        {"open to everyone", 0777, false, false, "has mode 0777"},
        {"open to the group", 0750, false, false, "has mode 0750"},
        {"of another user", 0700, true, false, "belongs to user 65534"},
        {"a symbolic link to a private folder", 0700, false, true, "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && geteuid() != 0) continue;  // only root can give a folder away
        TempDir dir;
        const std::string folder = dir.file(c.symlink ? "elsewhere" : ".orvo-attach");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        if (c.symlink) {
            ASSERT_EQ(symlink("elsewhere", dir.file(".orvo-attach").c_str()), 0);
        }
        Impostor impostor(dir.path(), 0);
        ASSERT_TRUE(impostor.listening());
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(chown(folder.c_str(), otherUserId, otherGroupId), 0);
        }
        expectRefusal(dir.path(), c.why);
        EXPECT_FALSE(impostor.heardAnything()) << impostor.connections() << " connections, " << impostor.bytes() << " bytes";
    }
}

// Fault: the watcher sent its hello and every key to whatever listened on
// the socket; a process of another user serving it in the user's own
// private folder is refused at the connection, before a byte is sent.
TEST(AttachTrust, ASocketServedByAnotherUserIsRefusedBeforeAnythingIsSent) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to serve the socket as another user";
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file(".orvo-attach").c_str(), 0700), 0);
    Impostor impostor(dir.path(), otherUserId);
    ASSERT_TRUE(impostor.listening());
    expectRefusal(dir.path(), "served by user 65534");
    impostor.heardAnything();
    EXPECT_EQ(impostor.bytes(), 0) << "no hello, no key";
}

}  // namespace
