// The README's demo command on a fresh copy of the scripts and the demo
// board, with the built program named by ORVO_DEMO_BINARY (so the demo
// neither installs nor rebuilds anything while the tests run).
#include "tests/harness/board_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using namespace e2e;
namespace fs = std::filesystem;

namespace {

struct DemoCheckout {
    TempDir dir;
    DemoCheckout() {
        for (const char* sub : {"scripts", "demo"})
            fs::copy(fs::path(orvoSourceDir()) / sub, fs::path(dir.path()) / sub, fs::copy_options::recursive);
    }
    DoorProcess::Options demo(std::vector<std::string> args, bool sysopTerminal) const {
        DoorProcess::Options o;
        o.workDir = dir.path();
        o.binary = "/bin/bash";
        o.args = {"scripts/demo.sh"};
        for (auto& a : args) o.args.push_back(a);
        o.sysopTerminal = sysopTerminal;
        o.env = {{"ORVO_DEMO_BINARY", orvoBinary()}};
        return o;
    }
};

TEST(Demo, LocalModeComesInAsTheSysopAndQuits) {
    DemoCheckout checkout;
    DoorProcess door(checkout.demo({}, true));
    door.start();
    Screens sc;
    ASSERT_TRUE(waitSysopScreen(door, sc, "enter your name (or <enter> for The Sysop")) << dump(sc.sysop);
    door.sendSysop("\r");
    ASSERT_TRUE(waitSysopScreen(door, sc, "(Q) Quit")) << dump(sc.sysop);
    EXPECT_TRUE(shows(sc.sysop, " [user] The Sysop")) << dump(sc.sysop);
    door.sendSysop("q");
    EXPECT_EQ(door.waitExit(exitMs), 0);
    EXPECT_EQ(fs::file_size(checkout.dir.file("build/demo-run/orvo.dat")), recordSize);
}

TEST(Demo, ListenModeTakesATelnetCaller) {
    DemoCheckout checkout;
    const int port = freeTcpPort();
    DoorProcess door(checkout.demo({"--listen", std::to_string(port)}, false));
    door.start();
    int fd = -1;
    const auto start = std::chrono::steady_clock::now();
    while (fd < 0 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(waitMs)) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
            usleep(20000);
        }
    }
    ASSERT_GE(fd, 0) << "nobody listens on port " << port;
    std::string got;
    char buf[4096];
    while (got.find("Quit") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2 * waitMs)) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else usleep(10000);
    }
    ASSERT_NE(got.find("Quit"), std::string::npos) << got;
    ASSERT_EQ(send(fd, "q", 1, 0), 1);
    EXPECT_EQ(door.waitExit(exitMs), 0);
    close(fd);
}

}  // namespace
