#include "platform/board_log.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/command_args.h"
#include "support/cp437.h"
#include "support/strings.h"

namespace {

int linkDescriptor = -1;
int doorNode = 0;

bool sameFile(int a, const struct stat& b) {
    struct stat st;
    return a >= 0 && fstat(a, &st) == 0 && st.st_dev == b.st_dev && st.st_ino == b.st_ino;
}

// The node for the line: the door's once it is known, before that what the
// command line's /N switch will give (node 1 without one).
int nodeForLog() {
    if (doorNode != 0) return doorNode;
    int node = 0;
    for (int i = 1; i <= paramCount(); ++i) {
        Text p = upperCase(paramStr(i));
        if (p.length() >= 2 && (p.at(1) == '/' || p.at(1) == '-') && p.at(2) == 'N') {
            Text rest;
            for (int j = 3; j <= p.length() && j <= 35; ++j) rest.append(static_cast<char>(p.at(j)));
            node = static_cast<uint8_t>(textToNumber(rest));
        }
    }
    return node == 0 ? 1 : node;
}

}  // namespace

void setBoardLogLinkDescriptor(int fd) { linkDescriptor = fd; }

namespace {
const char* programForLog = "orvo";
}  // namespace

void setBoardLogProgram(const char* name) { programForLog = name && *name ? name : "orvo"; }
const char* boardLogProgram() { return programForLog; }

void setBoardLogNode(int node) { doorNode = node; }

bool stderrIsBoardLog() {
    if (isatty(STDERR_FILENO)) return false;
    struct stat err;
    if (fstat(STDERR_FILENO, &err) != 0) return false;
    if (sameFile(linkDescriptor, err)) return false;
    // A socket on standard error may be the caller's own, handed over as
    // standard input/output too.
    if (S_ISSOCK(err.st_mode) && (sameFile(STDIN_FILENO, err) || sameFile(STDOUT_FILENO, err))) return false;
    return true;
}

std::size_t boardLogLine(const char* text, std::size_t n, bool pipeCoded, int node, char* out, std::size_t room) {
    if (room < 32) return 0;
    int k = std::snprintf(out, room, "%s: node %d: ", boardLogProgram(), node == 0 ? nodeForLog() : node);
    const std::size_t prefix = static_cast<std::size_t>(k);
    std::size_t len = prefix;
    bool space = false;  // a run of line ends and blanks is one blank
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        if (pipeCoded && c == '|') {
            i += 2;  // the bar and the two characters after it are never shown
            continue;
        }
        if (c < 32 || c == 127 || c == ' ') {
            space = len > prefix;
            continue;
        }
        char glyph[3];
        int g = cp437ToUtf8(c, glyph);
        if (len + (space ? 1 : 0) + static_cast<std::size_t>(g) >= room) break;
        if (space) out[len++] = ' ';
        space = false;
        std::memcpy(out + len, glyph, static_cast<std::size_t>(g));
        len += static_cast<std::size_t>(g);
    }
    return len > prefix ? len : 0;
}

namespace {

// The lines for a terminal on standard error, until the end. A few errors
// at most come before the door ends; what does not fit is dropped whole.
char heldLines[4096];
std::size_t heldLength = 0;

void holdLine(const char* line, std::size_t k) {
    if (heldLength + k > sizeof heldLines) return;
    std::memcpy(heldLines + heldLength, line, k);
    heldLength += k;
}

enum class Reach { logOrTerminal, logOnly };

void writeLine(const char* text, std::size_t n, bool pipeCoded, Reach reach) {
    const bool log = stderrIsBoardLog();
    if (!log && (reach == Reach::logOnly || !isatty(STDERR_FILENO))) return;
    char line[1100];
    std::size_t k = boardLogLine(text, n, pipeCoded, 0, line, sizeof line - 1);
    if (k == 0) return;
    line[k++] = '\n';
    if (log)
        (void)!::write(STDERR_FILENO, line, k);
    else
        holdLine(line, k);
}

}  // namespace

void logToBoard(const Text& pipeCodedMessage) {
    writeLine(pipeCodedMessage.chars(), static_cast<std::size_t>(pipeCodedMessage.length()), true,
              Reach::logOrTerminal);
}

void logToBoard(const char* text) { writeLine(text, std::strlen(text), false, Reach::logOrTerminal); }

void logEndingToBoard(const char* text) { writeLine(text, std::strlen(text), false, Reach::logOnly); }

void writeHeldTerminalLines() {
    std::size_t done = 0;
    while (done < heldLength) {
        ssize_t w = ::write(STDERR_FILENO, heldLines + done, heldLength - done);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    heldLength = 0;
}
