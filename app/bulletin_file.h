// The bulletin file the board shows: the sysop's top lines, the message
// centred, "Posted by" and the bottom lines.
#pragma once

#include "app/message_store.h"
#include "platform/files.h"

// Writes the bulletin's lines for `record` into an open file, each checked.
void writeBulletinLines(TextFile& file, const MessageRecord& record);

// Writes the bulletin of the session's record at its path as one step: a new
// file beside the old one, flushed to the disk, then renamed over it, so the
// board (or another node) reads the old bulletin or the new one, whole.
void writeBulletin();
