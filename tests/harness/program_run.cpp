/*
 * Turns a ProgramExit thrown by door code into a return value, and reads the console's cells with
 * rows and columns counted from 1.
 */
#include "tests/harness/program_run.h"

#include "platform/program_exit.h"

int exitCodeOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return -1;
}

std::string consoleRow(int r, bool keepTrailing) {
    std::string s;
    for (int c = 1; c <= screenColumns; ++c) s += static_cast<char>(console.cells[r - 1][c - 1].ch);
    if (!keepTrailing)
        while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

uint8_t consoleAttr(int c, int r) { return console.cells[r - 1][c - 1].attr; }
