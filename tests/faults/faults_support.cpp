#include "tests/faults/faults_support.h"

namespace faults {

Board::Board(const std::string& kind, const std::string& bulletinPath) {
    config(kind, ".");
    EXPECT_EQ(init(bulletinPath), 0) << "setup mode";
}

void Board::doorSys() const { e2e::Board::doorSys("DOOR.SYS", "COM1:", 60, "\r\n"); }

void Board::vivid(int node, const std::string& handle) const {
    std::string text;
    for (const char* line : {"7", "Real Name", handle.c_str(), "Springfield", "", "60", "100", "", "", "1", "38400",
                             "38400", "555-0100", "01/01/70"})
        text += std::string(line) + "\r\n";
    dir.write("VIVID" + std::to_string(node) + ".SYS", text);
}

DoorProcess::Options socketCaller(const Board& board, std::vector<std::string> args, bool sysopTerminal) {
    return e2e::optionsIn(board, DoorProcess::Link::socket, std::move(args), sysopTerminal);
}

}  // namespace faults
