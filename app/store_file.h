// The message store file, held open from start-up to Quit.
//
// The record is read at start-up and again when a posting is declined (the
// main screen then shows another node's newer posting). A confirmed posting is written at
// once, in one step with the bulletin file and under the store's exclusive
// record lock: the record as it stands on the disk now (another node's
// newer posting, the sysop's setup fields) gets this posting's lines and
// author, and is flushed to the disk before the caller sees it. Quit writes
// nothing, so an older record never goes over a newer one.
#pragma once

#include "app/message_store.h"
#include "orvo/short_string.h"

// Opens orvo.dat shared and reads record 0 into the session's record. A FIFO
// or device, a short file or a failing read is a run-time error; a store
// another program keeps locked past the retry ends the session with the
// farewell and a report that says so. A door killed while storing a posting
// may have left the bulletin behind the record, or its new bulletin file
// beside the old one: then, under the store's lock, the bulletin is made
// from the record again and the leftover removed (so does every posting).
void openStore();

// Stores a confirmed posting: orvo.dat and the bulletin file, both or
// neither (a failing write leaves the old record and the old bulletin whole
// and is the run-time error of its step). The session's record then holds
// what the store holds.
void storePosting(const Text (&lines)[postingLines], const Text& author);

// Reads record 0 again, under the brief shared lock of a record read, into
// the session's record: what the store holds now.
void rereadStore();

// Closes the store at Quit (checked); nothing is written.
void closeStore();

// The steps of storing a posting after the bulletin's flush. A test puts a
// failure in place of one (returned, it is taken as the step's own, and the
// step does not run), or ends the process just before it as a kill would.
enum class StoreStep { storeWrite, storeFlush, bulletinRename, markCleared };
using StoreStepFault = int (*)(StoreStep);
void setStoreStepFault(StoreStepFault fault);
