#include "platform/file_access.h"

#include <climits>
#include <cstdio>

#include "platform/board_log.h"
#include "platform/platform.h"
#include "platform/program_exit.h"

namespace {

// The share-aware driver keeps the name in 64 characters and a terminating
// zero, the DOS path limit: a longer name cannot be opened through it.
constexpr int driverNameCapacity = 64;

constexpr uint8_t readDenyNone = accessRead | shareDenyNone;        // 64
constexpr uint8_t readWriteCompat = accessReadWrite | shareCompat;  // 2
constexpr uint8_t readWriteDenyNone = accessReadWrite | shareDenyNone;  // 66

constexpr int retryLimit = 5000;

// The driver's open for reading: the open mode is read-only deny-none while
// it opens, and read/write compatibility again afterwards, whatever the
// outcome. The name goes to DOS as it stands: an empty name is no file (not the
// console, as for an ordinary text binding), and a name longer than the
// driver holds is not found.
int driverOpenForReading(TextFile& file, const Text& name) {
    fileMode = readDenyNone;
    int result = rtFileNotFound;
    if (!name.empty() && name.len <= driverNameCapacity) {
        file.assign(name);
        result = file.reset(readDenyNone);
    }
    fileMode = readWriteCompat;
    return result;
}

// The driver's close: the handle goes, the open mode is reset once more.
int driverClose(TextFile& file) {
    int result = file.close();
    fileMode = readWriteCompat;
    return result;
}

}  // namespace

bool fileExists(const Text& name) {
    TextFile file;
    if (driverOpenForReading(file, name) != 0) return false;
    ioCheck(driverClose(file), file.name());
    return true;
}

bool fileExistsBySearch(const Text& name) { return fileExistsBySearch(name.chars(), name.len); }

bool fileExistsBySearch(const char* name, std::size_t n) {
    uint8_t attributes = 0;
    if (getFileAttributes(name, n, attributes) != 0) return false;
    return (attributes & (attrDirectory | attrVolumeLabel)) == 0;
}

void notAFileError(const char* name) {
    static char what[320];
    std::snprintf(what, sizeof what, "%s is a FIFO or a device, not a file", name);
    runtimeError(rtAccessDenied, what);
}

void refuseSpecialFile(const Text& name) {
    if (!isSpecialFile(name)) return;
    char plain[256];
    std::snprintf(plain, sizeof plain, "%.*s", name.len, name.chars());
    notAFileError(plain);
}

void resetWithRetry(TextFile& file) {
    fileMode = readWriteDenyNone;
    for (int failures = 0;;) {
        // An open that succeeds returns at once: a pause after it would
        // hold nothing back (the file is ours), and every start of the door
        // opens two files this way.
        const int err = file.reset();
        if (err == 0) return;
        // Waiting cannot make a pipe or a device a file, nor give us the
        // right to read one or a free descriptor.
        if (file.notAFile()) notAFileError(file.name());
        if (!file.heldByAnother()) runtimeError(err, file.name());
        if (++failures == retryLimit) {
            static constexpr char shown[] = "Error accessing file!\r\n";
            platform().writeLocalConsole(shown, sizeof shown - 1);
            static char line[PATH_MAX + 80];
            std::snprintf(line, sizeof line, "Error accessing file! (%s is held locked by another program)",
                          file.name());
            logToBoard(line);
            haltProgram(0);
        }
        platform().delayMs(1);
    }
}
