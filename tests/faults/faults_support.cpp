/*
 * Sets up the boards that the fault tests start the door on, and gives a test a disk it can fill
 * to the last byte. A board gets its config, then setup mode, and the drop files are written when
 * the test asks for them. The small disk is a tmpfs laid over a folder after the process has
 * entered a private mount namespace, a step whose outcome is kept for the whole process.
 */
#include "tests/faults/faults_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace faults {

Board::Board(const std::string& kind, const std::string& bulletinPath) {
    config(kind, ".");
    EXPECT_EQ(init(bulletinPath), 0) << "setup mode";
}

void Board::doorSys() const { e2e::Board::doorSys("DOOR.SYS", "COM1:", 60, "\r\n"); }

// The reader goes by line position, so the empty strings stay as blank lines; the handle is the
// third line.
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

namespace faults {

namespace {

bool writeProcFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Moves the test process into a mount namespace of its own (once), so its
// mounts touch nothing outside and vanish with it.
bool privateMounts(std::string& reason) {
    // Both statics outlive the call, so a second filesystem reuses the namespace, or gets the
    // first failure's reason again.
    static int state = 0;  // 0 not tried, 1 done, -1 failed
    static std::string why;
    if (state == 0) {
        // Read before unshare: in a new user namespace with no mapping yet, these calls return the
        // overflow ids.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWNS) != 0) {
            // Without root, a user namespace is needed too. The order matters: the kernel refuses
            // an unprivileged gid_map until setgroups is denied. For uid 1000 the map reads "0
            // 1000 1", making it root inside.
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeProcFile("/proc/self/setgroups", "deny") ||
                !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                why = std::string("no mount namespace: ") + std::strerror(errno);
        }
        if (why.empty() && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            why = std::string("mounts not private: ") + std::strerror(errno);
        state = why.empty() ? 1 : -1;
    }
    reason = why;
    return state == 1;
}

}  // namespace

SmallFilesystem::SmallFilesystem(const std::string& folder, size_t bytes) : folder_(folder) {
    if (!privateMounts(reason_)) return;
    // Read into memory before mounting, because the mount hides the folder's own files; subfolders
    // are not carried over.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        files[entry.path().filename().string()] = ss.str();
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("orvo-small", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        reason_ = std::string("tmpfs not mounted: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    // The copies count against the size limit.
    for (const auto& [name, bytes] : files) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << bytes;
    }
}

SmallFilesystem::~SmallFilesystem() {
    // A lazy unmount succeeds even while a file there is still open, and the folder's original
    // files show again.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

void SmallFilesystem::fill(const std::string& name) const {
    int fd = open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    // A short write still counts as progress; the loop ends once a whole block gets nothing in.
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // Whatever fits of a smaller piece, to the last byte.
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
}

}  // namespace faults
