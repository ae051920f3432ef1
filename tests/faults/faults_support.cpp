#include "tests/faults/faults_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

namespace faults {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

}  // namespace

Board::Board(const std::string& kind, const std::string& bulletinPath) {
    const std::string demo = orvoSourceDir() + "/demo/";
    for (const char* name : {"orvo.ans", "top.ans", "bottom.ans"}) dir.write(name, readFile(demo + name));
    dir.write("orvo.cfg", kind + "\n.\nThe Sysop\nTest Board\n");
    EXPECT_EQ(runPiped(dir.path(), {"INIT"}, bulletinPath + "\n"), 0) << "setup mode";
}

void Board::doorSys() const {
    dir.write("DOOR.SYS", joined({"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Jo Caller", "Springfield",
                                  "555-0100", "555-0101", "secret", "100", "12", "01/01/99", "3600", "60", "GR",
                                  "24", "N", "", "", "", "7", "", "", "", "", "01/01/70"}));
}

void Board::vivid(int node, const std::string& handle) const {
    dir.write("VIVID" + std::to_string(node) + ".SYS",
              joined({"7", "Real Name", handle, "Springfield", "", "60", "100", "", "", "1", "38400", "38400",
                      "555-0100", "01/01/70"}));
}

int runPiped(const std::string& dir, const std::vector<std::string>& args, const std::string& stdinText) {
    int in[2];
    if (pipe(in) != 0) return -1;
    const std::string binary = orvoBinary();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setsid();
        dup2(in[0], 0);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        for (int fd = 3; fd < 256; ++fd) close(fd);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    ssize_t w = write(in[1], stdinText.data(), stdinText.size());
    (void)w;
    close(in[1]);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(exitMs)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        usleep(5000);
    }
}

DoorProcess::Options socketCaller(const Board& board, std::vector<std::string> args, bool sysopTerminal) {
    DoorProcess::Options o;
    o.workDir = board.dir.path();
    o.args = std::move(args);
    o.link = DoorProcess::Link::socket;
    o.sysopTerminal = sysopTerminal;
    return o;
}

void Screens::update(const DoorProcess& door) {
    const std::string& c = door.callerOutput();
    caller.feed(std::string_view(c).substr(callerFed));
    callerFed = c.size();
    const std::string& s = door.sysopOutput();
    sysop.feedUtf8(std::string_view(s).substr(sysopFed));
    sysopFed = s.size();
}

bool shows(const VtermScreen& s, const std::string& text) {
    for (int r = 1; r <= s.rows(); ++r)
        if (s.rowText(r).find(text) != std::string::npos) return true;
    return false;
}

bool waitUntil(DoorProcess& door, Screens& sc, const std::function<bool()>& cond, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        sc.update(door);
        if (cond()) return true;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) return false;
        door.pump(20);
    }
}

bool waitCallerScreen(DoorProcess& door, Screens& sc, const std::string& text, int timeoutMs) {
    return waitUntil(door, sc, [&] { return shows(sc.caller, text); }, timeoutMs);
}

bool waitSysopScreen(DoorProcess& door, Screens& sc, const std::string& text, int timeoutMs) {
    return waitUntil(door, sc, [&] { return shows(sc.sysop, text); }, timeoutMs);
}

std::string dump(const VtermScreen& s) {
    std::string out;
    for (int r = 1; r <= s.rows(); ++r) out += (r < 10 ? "0" : "") + std::to_string(r) + "|" + s.rowUtf8(r) + "\n";
    return out;
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string fieldText(const std::string& record, size_t offset) {
    return record.substr(offset + 1, static_cast<unsigned char>(record[offset]));
}

}  // namespace faults
