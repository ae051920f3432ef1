// The store file kept open, and the one step that keeps a posting.
#include "app/store_file.h"

#include <cstring>

#include "app/bulletin_file.h"
#include "app/farewell.h"
#include "app/message_store.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"

namespace {

RecordFile storeFile;

// Another program holds the store past the retry: the caller is sent back to
// the board politely, the sysop reads why.
[[noreturn]] void storeHeldElsewhere() {
    showFarewell();
    static char what[80];
    std::strcpy(what, messageStoreName);
    std::strcat(what, " is held locked by another program");
    runtimeError(rtAccessDenied, what);
}

// The I/O check of a store operation, with the locked store told apart.
void checkStore(int err) {
    if (err == 0) return;
    if (storeFile.notAFile()) notAFileError(messageStoreName);
    if (storeFile.heldByAnother()) storeHeldElsewhere();
    runtimeError(err, messageStoreName);
}

// Puts the record that was there back after a failed write, so a write that
// stopped halfway leaves no mixed record. Best effort: the failure itself is
// what gets reported.
void restoreRecord(const MessageRecord& previous) {
    if (storeFile.seek(0) == 0 && storeFile.writeRecord(&previous) == 0) storeFile.flush();
}

MessageRecord current;  // the record as the disk held it before the posting
MessageRecord posted;   // the same with this posting

}  // namespace

void openStore() {
    // Only an earlier run in the same process (a test) can have left it open.
    if (storeFile.isOpen()) storeFile.close();
    storeFile.assign(messageStoreName, sizeof(MessageRecord));
    checkStore(storeFile.reset());
    checkStore(storeFile.readRecord(&messageRecord));
}

void rereadStore() {
    checkStore(storeFile.seek(0));
    checkStore(storeFile.readRecord(&messageRecord));
}

void storePosting(const Text (&lines)[postingLines], const Text& author) {
    checkStore(storeFile.lockRecords());
    checkStore(storeFile.seek(0));
    checkStore(storeFile.readRecord(&current));
    std::memcpy(static_cast<void*>(&posted), &current, sizeof posted);
    for (int i = 0; i < postingLines; ++i) posted.messageLines[i] = lines[i];
    posted.author = author;

    // The bulletin first, flushed but not yet in place: a full disk stops
    // here with both files as they were.
    TextFile bulletin;
    bulletin.assign(posted.bulletinPath);
    ioCheck(bulletin.rewriteReplacing(), bulletin.name());
    writeBulletinLines(bulletin, posted);
    ioCheck(bulletin.sync(), bulletin.name());

    checkStore(storeFile.seek(0));
    if (int err = storeFile.writeRecord(&posted)) {
        restoreRecord(current);
        checkStore(err);
    }
    if (int err = storeFile.flush()) {
        restoreRecord(current);
        checkStore(err);
    }
    if (int err = bulletin.close()) {
        restoreRecord(current);
        ioCheck(err, bulletin.name());
    }
    checkStore(storeFile.unlockRecords());
    std::memcpy(static_cast<void*>(&messageRecord), &posted, sizeof messageRecord);
}

void closeStore() { checkStore(storeFile.close()); }
