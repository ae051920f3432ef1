// Shared pieces of the fault tests, over the board helpers of the end-to-end
// tests: a board set up for a drop-file kind, drop files, a socket caller.
#pragma once

#include <string>
#include <vector>

#include "tests/harness/board_session.h"
#include "tests/harness/store_layout.h"

namespace faults {

using e2e::authorOffset;
using e2e::dump;
using e2e::exitMs;
using e2e::fieldText;
using e2e::recordSize;
using e2e::runPiped;
using e2e::sameModes;
using e2e::Screens;
using e2e::shows;
using e2e::waitCallerScreen;
using e2e::waitMs;
using e2e::waitSysopScreen;
using e2e::waitUntil;

// A board folder: the demo art, an orvo.cfg of the given drop-file kind
// (drop files in the folder itself) and a store made by setup mode.
struct Board : e2e::Board {
    explicit Board(const std::string& kind = "3", const std::string& bulletinPath = "bulletin.ans");
    // A DOOR.SYS for COM1 at 38400, an hour left.
    void doorSys() const;
    // VIVID<node>.SYS for COM1 at 38400 with the caller's handle.
    void vivid(int node, const std::string& handle) const;
};

DoorProcess::Options socketCaller(const Board& board, std::vector<std::string> args = {"/H3"},
                                  bool sysopTerminal = false);

}  // namespace faults

namespace faults {

// A small filesystem of its own (tmpfs) mounted over a folder, in a mount
// namespace of the test process's own, with the folder's files copied in:
// a disk that can be filled. Needs root or unprivileged user namespaces;
// why not is in reason().
class SmallFilesystem {
public:
    SmallFilesystem(const std::string& folder, size_t bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    // Fills what is left with a file of that name.
    void fill(const std::string& name) const;

private:
    std::string folder_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace faults
