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

// Connects to the demo's listener and reads until the menu's Quit came;
// then quits. Returns what the caller got (empty when nobody listened); the
// connection stays open in fd until the caller closes it.
std::string callAndQuit(int port, int& fd) {
    fd = -1;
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
    if (fd < 0) return {};
    std::string got;
    char buf[4096];
    while (got.find("Quit") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2 * waitMs)) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else usleep(10000);
    }
    if (got.find("Quit") != std::string::npos) (void)!send(fd, "q", 1, 0);
    return got;
}

// Listen mode takes a telnet caller; the switch after the port reaches the
// door. Fault: `--listen PORT` took no switch, so a UTF-8 caller could not be
// tried with /U (nor /A).
TEST(Demo, ListenModeTakesATelnetCallerWithTheCharacterSetSwitchGiven) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        const char* line;  // the art's horizontal line as the caller gets it
    };
    const Case cases[] = {
        {"CP437, no switch", {}, "\xc4\xc4\xc4"},
        {"UTF-8 with /U", {"/U"}, "\xe2\x94\x80\xe2\x94\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoCheckout checkout;
        const int port = freeTcpPort();
        std::vector<std::string> args = {"--listen", std::to_string(port)};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        DoorProcess door(checkout.demo(args, false));
        door.start();
        int fd = -1;
        const std::string got = callAndQuit(port, fd);
        EXPECT_NE(got.find("Quit"), std::string::npos) << "port " << port << ": " << got;
        EXPECT_NE(got.find(c.line), std::string::npos) << got;
        EXPECT_EQ(door.waitExit(exitMs), 0);
        if (fd >= 0) close(fd);
    }
}

TEST(Demo, ASwitchItCannotPassIsAUsageError) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--listen", "2323", "/L"}, {"--listen", "2323", "/U", "/X"}, {"/U"}}) {
        DemoCheckout checkout;
        DoorProcess door(checkout.demo(args, false));
        door.start();
        EXPECT_EQ(door.waitExit(exitMs), 2) << args.back();
        EXPECT_NE(door.errorOutput().find("usage"), std::string::npos) << door.errorOutput();
    }
}

}  // namespace
