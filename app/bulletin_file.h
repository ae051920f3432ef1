// The bulletin file the board shows: the sysop's top lines, the message
// centred, "Posted by" and the bottom lines.
#pragma once

#include "app/message_store.h"
#include "orvo/files.h"

// Writes the bulletin's lines for `record` into an open file, each checked.
void writeBulletinLines(orvo::TextFile& file, const MessageRecord& record);

// The one way the bulletin is written: the new file beside the old one,
// flushed to the disk, then renamed over it, so the board (or another node)
// reads the old bulletin or the new one, whole. Between the two steps the
// store is written; dropped before putInPlace(), the new file is removed and
// the old one stays.
class BulletinReplacement {
public:
    // Writes and flushes the new bulletin of `record` (its bulletinPath). A
    // failure is the run-time error of the step, naming the file.
    void begin(const MessageRecord& record);
    // Renames it over the old one; returns 0 or the run-time error number.
    int putInPlace() { return file_.close(); }
    const char* name() const { return file_.name(); }

private:
    orvo::TextFile file_;
};
