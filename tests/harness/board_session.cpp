/*
 * Builds board folders, runs the door in them and works out the bytes it should write, so that
 * tests can compare. A Board fills its folder with art and an orvo.cfg; runPiped starts the
 * program there and waits for its end, while optionsIn prepares a DoorProcess for an interactive
 * run. The record helpers write through storeLayout and return whole records, so one's result can
 * be the next one's input. The screen waits share one loop, waitUntil, which feeds new door output
 * to both emulated screens before each look at the condition.
 */
#include "tests/harness/board_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The five lines of an art file as setup mode reads them: a line ends at CR
// (an LF right after it belongs to the line end), byte 26 ends the file.
std::vector<std::string> fiveLines(const std::string& bytes) {
    // The result has five entries whatever the file holds: a short file leaves the rest empty, and
    // lines past the fifth are ignored.
    std::vector<std::string> lines(5);
    size_t i = 0;
    // Byte 26 is not stepped over, so every later line stops on it at once: "ab", CR, LF, "cd",
    // byte 26 gives "ab", "cd" and three empty lines.
    for (auto& line : lines) {
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != 26) line += bytes[i++];
        if (i < bytes.size() && bytes[i] == '\r') {
            ++i;
            if (i < bytes.size() && bytes[i] == '\n') ++i;
        }
        // One length byte counts 255 at most. The cut comes after the whole line was read, so the
        // excess does not spill into the next line.
        if (line.size() > 255) line.resize(255);
    }
    return lines;
}

void putField(std::string& record, size_t offset, const std::string& text) { storeLayout::put(record, offset, text); }

std::string centred79(const std::string& text) {
    // The text may have 79 bytes at most, as the subtraction is unsigned. An odd remainder is
    // dropped: 5 characters get 37 blanks on each side (79 wide), 4 characters also get 37 (78
    // wide).
    const size_t pad = (79 - text.size()) / 2;
    return std::string(pad, ' ') + text + std::string(pad, ' ');
}

}  // namespace

Board::Board() {
    const std::string demo = orvoSourceDir() + "/demo/";
    for (const char* name : {"orvo.ans", "top.ans", "bottom.ans"}) dir.write(name, readFile(demo + name));
    config("3", ".");
}

void Board::config(const std::string& kind, const std::string& dropFolder, const std::string& sysop,
                   const std::string& bbs) {
    dir.write("orvo.cfg", kind + "\n" + dropFolder + "\n" + sysop + "\n" + bbs + "\n");
}

// The newline ends the path as Enter would; the result follows runPiped's exit code rules.
int Board::init(const std::string& bulletinPath) { return runPiped(dir.path(), {"INIT"}, bulletinPath + "\n"); }

std::vector<std::string> doorSysLines(const std::string& comPort, int minutes, const std::string& name) {
    std::vector<std::string> l = {comPort, "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", name,
                                  "Springfield", "555-0100", "555-0101", "secret", "100", "12",
                                  "01/01/99", "3600", std::to_string(minutes), "GR", "24", "N", "", "",
                                  "", "7", "", "", "", "", "01/01/70"};
    return l;
}

void Board::doorSys(const std::string& relPath, const std::string& comPort, int minutes, const std::string& lineEnd,
                    const std::string& name) const {
    std::string text;
    for (const auto& line : doorSysLines(comPort, minutes, name)) text += line + lineEnd;
    dir.write(relPath, text);
}

void Board::longArt(int n) const {
    std::string art;
    for (int i = 1; i <= n; ++i) art += "art line " + std::to_string(i) + "\r\n";
    dir.write("orvo.ans", art);
}

int runPiped(const std::string& dir, const std::vector<std::string>& args, const std::string& stdinText,
             const std::vector<std::pair<std::string, std::string>>& env, std::string* errorText) {
    int in[2];
    if (pipe(in) != 0) return -1;
    const std::string binary = orvoBinary();
    // Opened before the fork so that both processes hold the same file: the child writes it, the
    // parent reads it.
    const int errFd = scratchErrorFile();
    pid_t pid = fork();
    if (pid == 0) {
        // 126 marks a folder that could not be entered, 127 below a program that could not be
        // started.
        if (chdir(dir.c_str()) != 0) _exit(126);
        setsid();  // no controlling terminal, as a board's batch start
        dup2(in[0], 0);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(errFd >= 0 ? errFd : devnull, 2);
        setSanitizerEnvironment();
        // This also closes the child's copy of the pipe's write end; with it open, the program
        // would never see the end of its input.
        for (int fd = 3; fd < 256; ++fd) close(fd);
        // Set after the sanitizer options, so a test's own value wins.
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    ssize_t w = write(in[1], stdinText.data(), stdinText.size());
    (void)w;
    // Closing the last write end gives the program end of file right after the text.
    close(in[1]);
    const auto start = std::chrono::steady_clock::now();
    int code = -1;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A death by signal is told apart from a normal exit: SIGKILL (9) gives 137.
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // On time-out the child is killed and reaped, and code keeps its -1.
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(exitMs)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        usleep(5000);
    }
    const std::string errors = readErrorFile(errFd);
    failOnSanitizerReport(code, errors, "the door run from a pipe");
    if (errorText) *errorText = errors;
    if (errFd >= 0) close(errFd);
    return code;
}

std::string freshRecord(const Board& board, const std::string& bulletinPath) {
    std::string record(recordSize, '\0');
    const auto top = fiveLines(board.dir.read("top.ans"));
    const auto bottom = fiveLines(board.dir.read("bottom.ans"));
    for (int i = 0; i < 5; ++i) {
        // Each text takes 256 bytes, the length byte and up to 255 characters, so the third line
        // starts 512 bytes after the first.
        putField(record, topOffset + 256 * i, top[i]);
        putField(record, bottomOffset + 256 * i, bottom[i]);
    }
    putField(record, pathOffset, bulletinPath);
    return record;
}

std::string fieldText(const std::string& record, size_t offset) { return storeLayout::field(record, offset); }

std::string withMessage(std::string record, const std::vector<std::string>& lines, const std::string& author) {
    // All five lines are written, missing ones as empty texts, so no line of an earlier message
    // stays readable; lines past the fifth are ignored.
    for (size_t i = 0; i < 5; ++i) {
        const std::string text = i < lines.size() ? lines[i] : "";
        putField(record, storeLayout::lineOffset(static_cast<int>(i) + 1), text);
    }
    putField(record, authorOffset, author);
    return record;
}

std::string postedOver(const std::string& record, const std::vector<std::string>& lines, const std::string& author) {
    std::string r = withMessage(record, lines, author);
    // Walks the record field by field up to the reserved part. With a length byte of 3, the text
    // ends at at + 3 and everything from at + 4 to the field's end becomes 0.
    for (size_t at = 0; at < storeLayout::reservedOffset; at += storeLayout::fieldSize) {
        const size_t len = static_cast<unsigned char>(r[at]);
        r.replace(at + 1 + len, storeLayout::fieldSize - 1 - len, std::string(storeLayout::fieldSize - 1 - len, '\0'));
    }
    return r;
}

std::string expectedBulletin(const Board& board, const std::vector<std::string>& lines, const std::string& author) {
    std::string out;
    for (const auto& l : fiveLines(board.dir.read("top.ans")))
        if (!l.empty()) out += l + "\r\n";
    out += "\r\n";
    // Unlike the art lines, empty message lines are kept: each becomes 78 blanks. The colour is
    // set once, before the first line, even when that line is empty.
    for (size_t i = 0; i < 5; ++i) {
        if (i == 0) out += "\x1b[0;1m";
        out += centred79(i < lines.size() ? lines[i] : "") + "\r\n";
    }
    out += "\r\n";
    out += std::string(15, ' ') + "\x1b[0;34mPosted by: \x1b[0;1m" + author + "\r\n";
    for (const auto& l : fiveLines(board.dir.read("bottom.ans")))
        if (!l.empty()) out += l + "\r\n";
    return out;
}

void Screens::update(const DoorProcess& door) {
    const std::string& c = door.callerOutput();
    // Only the bytes past the fed count go in, since the door's output buffers keep everything
    // from the start.
    caller.feed(std::string_view(c).substr(callerFed));
    callerFed = c.size();
    const std::string& s = door.sysopOutput();
    sysop.feedUtf8(std::string_view(s).substr(sysopFed));
    sysopFed = s.size();
}

std::string row(const VtermScreen& s, int r) { return s.rowText(r); }

bool shows(const VtermScreen& s, const std::string& text) {
    // Rows count from 1 and are searched one by one, so text that wraps onto the next row is not
    // found.
    for (int r = 1; r <= s.rows(); ++r)
        if (s.rowText(r).find(text) != std::string::npos) return true;
    return false;
}

bool waitUntil(DoorProcess& door, Screens& sc, const std::function<bool()>& cond, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Updating and testing come before the time check, so output from the last pump still
        // counts and cond is tried at least once.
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
    for (int r = 1; r <= s.rows(); ++r) {
        out += (r < 10 ? "0" : "") + std::to_string(r) + "|" + s.rowUtf8(r) + "\n";
    }
    return out;
}

bool sameModes(const termios& a, const termios& b) {
    // Line speeds are not compared.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

DoorProcess::Options optionsIn(const Board& board, DoorProcess::Link link, std::vector<std::string> args,
                               bool sysopTerminal) {
    DoorProcess::Options o;
    o.workDir = board.dir.path();
    o.args = std::move(args);
    o.link = link;
    o.sysopTerminal = sysopTerminal;
    return o;
}

std::string numberedScreensArt() {
    std::string art;
    // Each screen clears the one before. The 1900 cells from row 2 on fill less than 24 rows of
    // 80, so on a 25-row screen the number in row 1 is not scrolled away.
    for (int screen = 1; art.size() < (2u << 20); ++screen)
        art += "\x1b[2J\x1b[1;1Hscreen " + std::to_string(screen) + "\x1b[2;1H" + std::string(1900, '\xb1');
    return art;
}

int screenNumberIn(const std::string& rowText) {
    const std::size_t at = rowText.find("screen ");
    // Skips the 7 characters of "screen "; atoi stops at the first non-digit. Numbering starts at
    // 1, which leaves 0 free for none.
    return at == std::string::npos ? 0 : std::atoi(rowText.c_str() + at + 7);
}

int takeSlowlyUntilPast(int callerFd, std::size_t most, int first, const std::function<void(int)>& pump,
                        const std::function<int()>& shown, std::size_t& taken) {
    taken = 0;
    int now = first;
    // With first 5, screens 5 and 6 keep the loop going and 7 ends it. The limit is tested before
    // each read, so taken can pass most by less than one buffer.
    while (taken < most && now <= first + 1) {
        char bytes[65536];
        const ssize_t n = ::recv(callerFd, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n > 0) taken += static_cast<std::size_t>(n);
        pump(50);
        now = shown();
    }
    return now;
}

int freeTcpPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname must ask for the choice before the socket is
    // closed.
    addr.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
}

}  // namespace e2e
