// The store file kept open, and the one step that keeps a posting.
#include "app/store_file.h"

#include <cstring>

#include "app/bulletin_file.h"
#include "app/farewell.h"
#include "app/message_store.h"
#include "orvo/files.h"

namespace {

orvo::SharedRecords storeFile;
StoreStepFault stepFault = nullptr;

// Another program holds the store past the retry: the caller is sent back to
// the board politely, the sysop reads why.
[[noreturn]] void storeHeldElsewhere() {
    showFarewell();
    orvo::fileError(orvo::errorAccessDenied, (Text(messageStoreName) + " is held locked by another program").view());
}

// The I/O check of a store operation, with the locked store told apart.
void checkStore(int err) {
    if (err == 0) return;
    if (storeFile.notAFile()) orvo::notAFileError(messageStoreName);
    if (storeFile.heldByAnother()) storeHeldElsewhere();
    orvo::fileError(err, messageStoreName);
}

// Runs a step of storing a posting, or takes the failure a test puts in its
// place (the step then does not run).
template <typename Step>
int run(StoreStep s, Step stepItself) {
    if (stepFault)
        if (int err = stepFault(s)) return err;
    return stepItself();
}

// Puts the record that was there back after a failed write, so a write that
// stopped halfway leaves no mixed record. Best effort: the failure itself is
// what gets reported.
void restoreRecord(const MessageRecord& previous) {
    if (storeFile.write(0, &previous) == 0) storeFile.flush();
}

MessageRecord current;  // the record as the disk held it before the posting
MessageRecord posted;   // the same with this posting

// The record as it is with its bulletin in place: the reserved byte back to
// what it held before (0 if that was the mark itself).
uint8_t reservedAfter(uint8_t before) { return before == bulletinBehindMark ? 0 : before; }

// Under the record lock, with the record on the disk in `current`: a door
// killed while storing left the bulletin behind the record (the mark) or its
// new bulletin file beside the old one. The bulletin is made from the record
// again, and what the killed door left is removed.
void bringBulletinUpToDate() {
    if (current.reserved == bulletinBehindMark) {
        BulletinReplacement bulletin;
        bulletin.begin(current);
        orvo::checkFile(bulletin.putInPlace(), bulletin.name());
        current.reserved = reservedAfter(current.reserved);
        checkStore(storeFile.write(0, &current));
    }
    orvo::TextFile::removeUnfinished(current.bulletinPath.view());
}

}  // namespace

void setStoreStepFault(StoreStepFault fault) { stepFault = fault; }

void openStore() {
    // Only an earlier run in the same process (a test) can have left it open.
    if (storeFile.isOpen()) storeFile.close();
    checkStore(storeFile.openExisting(messageStoreName, sizeof(MessageRecord)));
    checkStore(storeFile.read(0, &messageRecord));
    // Cheap to tell: the mark, or a leftover file beside the bulletin.
    if (messageRecord.reserved != bulletinBehindMark &&
        orvo::TextFile::removeUnfinished(messageRecord.bulletinPath.view(), true) == 0)
        return;
    checkStore(storeFile.lock());
    checkStore(storeFile.read(0, &current));
    bringBulletinUpToDate();
    checkStore(storeFile.unlock());
    std::memcpy(static_cast<void*>(&messageRecord), &current, sizeof messageRecord);
}

void rereadStore() {
    checkStore(storeFile.read(0, &messageRecord));
}

void storePosting(const Text (&lines)[postingLines], const Text& author) {
    checkStore(storeFile.lock());
    checkStore(storeFile.read(0, &current));
    bringBulletinUpToDate();
    std::memcpy(static_cast<void*>(&posted), &current, sizeof posted);
    for (int i = 0; i < postingLines; ++i) posted.messageLines[i] = lines[i];
    posted.author = author;
    clearUnusedBytes(posted);

    // The bulletin first, flushed but not yet in place: a full disk stops
    // here with both files as they were.
    BulletinReplacement bulletin;
    bulletin.begin(posted);

    // The record with the posting, marked until the bulletin shows it: a
    // door killed before the rename leaves the mark for the next door.
    const uint8_t reserved = posted.reserved;
    posted.reserved = bulletinBehindMark;
    if (int err = run(StoreStep::storeWrite, [&] { return storeFile.write(0, &posted); })) {
        restoreRecord(current);
        checkStore(err);
    }
    if (int err = run(StoreStep::storeFlush, [] { return storeFile.flush(); })) {
        restoreRecord(current);
        checkStore(err);
    }
    // A failed rename removes the new file; a failure put in its place
    // leaves it to the replacement's end, as any error on the way does.
    if (int err = run(StoreStep::bulletinRename, [&] { return bulletin.putInPlace(); })) {
        restoreRecord(current);
        orvo::fileError(err, bulletin.name());
    }

    // In place: the mark goes. Not flushed: if it is lost, the next door
    // only writes the same bulletin again.
    posted.reserved = reservedAfter(reserved);
    checkStore(run(StoreStep::markCleared, [&] { return storeFile.write(0, &posted); }));
    checkStore(storeFile.unlock());
    std::memcpy(static_cast<void*>(&messageRecord), &posted, sizeof messageRecord);
}

void closeStore() { checkStore(storeFile.close()); }
