/*
 * Finds out whether another user can run a program or enter a folder by trying it in a child
 * process that has taken on that user's ids. A program that cannot be run where it lies is copied
 * to a temporary folder and the copy is tried the same way. Copies that work are remembered by the
 * path of the binary, and the folders are removed when the test program ends.
 */
#include "tests/harness/other_user.h"

#include <filesystem>
#include <vector>
#include <map>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Asks a child running as the user whether it can execute the file or
// enter the folder.
bool userMay(uid_t uid, gid_t gid, const std::string& path, bool enter) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The groups must change before the user: once setuid has given up root, the process may
        // no longer change them. A failure here exits with 2, which the parent takes as a no.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
        // _exit skips the destructors of static objects; a normal exit would run ~Copies in the
        // child and delete folders the parent still uses.
        _exit((enter ? chdir(path.c_str()) : access(path.c_str(), X_OK)) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The copies made by this test program, removed when it ends.
struct Copies {
    std::map<std::string, std::string> byBinary;
    std::vector<std::string> folders;
    ~Copies() {
        // The error code keeps remove_all from throwing out of the destructor when a folder cannot
        // be removed.
        std::error_code ec;
        for (const auto& f : folders) std::filesystem::remove_all(f, ec);
    }
};
Copies copies;

std::string copyFor(uid_t uid, gid_t gid, const std::string& binary, std::string& tried) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> places = {"/tmp", "/var/tmp", "/dev/shm"};
    // On failure this gives an empty path instead of throwing, which the loop skips.
    places.insert(places.begin(), fs::temp_directory_path(ec).string());
    for (const auto& place : places) {
        if (place.empty()) continue;
        std::string folder = place + "/orvo-program-XXXXXX";
        // mkdtemp writes the final name into the string itself and makes the folder with mode
        // 0700, hence the chmod to 0755 before the other user tries it.
        if (!mkdtemp(folder.data())) continue;
        // Noted before the copy is tried, so the folder of a failed attempt is removed as well.
        copies.folders.push_back(folder);
        const std::string copy = folder + "/" + fs::path(binary).filename().string();
        if (chmod(folder.c_str(), 0755) == 0 && fs::copy_file(binary, copy, ec) && chmod(copy.c_str(), 0755) == 0 &&
            userMay(uid, gid, copy, false))
            return copy;
        tried += " " + place;
    }
    return {};
}

}  // namespace

std::string programForUser(uid_t uid, gid_t gid, const std::string& binary, std::string& whyNot) {
    if (userMay(uid, gid, binary, false)) return binary;
    auto known = copies.byBinary.find(binary);
    if (known != copies.byBinary.end()) return known->second;
    std::string tried;
    std::string copy = copyFor(uid, gid, binary, tried);
    if (copy.empty()) {
        whyNot = "user " + std::to_string(uid) + " can run neither " + binary + " nor a copy of it in any of" + tried;
        return {};
    }
    copies.byBinary[binary] = copy;
    return copy;
}

bool userCanEnter(uid_t uid, gid_t gid, const std::string& folder, std::string& whyNot) {
    if (userMay(uid, gid, folder, true)) return true;
    whyNot = "user " + std::to_string(uid) + " cannot enter " + folder + " (a folder above it is private)";
    return false;
}

bool canRunAsOtherUser(const std::string& binary, const std::string& folder, std::string& whyNot) {
    if (geteuid() != 0) {
        whyNot = "needs root to run the program as another user";
        return false;
    }
    // The program is checked first, so when both checks would fail, whyNot speaks of the program.
    return !programForUser(otherUserId, otherGroupId, binary, whyNot).empty() &&
           userCanEnter(otherUserId, otherGroupId, folder, whyNot);
}
