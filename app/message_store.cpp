#include "app/message_store.h"

#include <cstring>

#include "orvo/door.h"
#include "orvo/files.h"
#include "orvo/input.h"
#include "orvo/local.h"
#include "orvo/text_tools.h"

MessageRecord messageRecord;

namespace {
void clearBehind(Text& t) { std::memset(t.data + t.len, 0, sizeof t.data - t.len); }
}  // namespace

void clearUnusedBytes(MessageRecord& r) {
    for (Text& t : r.messageLines) clearBehind(t);
    clearBehind(r.author);
    for (Text& t : r.topLines) clearBehind(t);
    for (Text& t : r.bottomLines) clearBehind(t);
    clearBehind(r.bulletinPath);
}

namespace {

constexpr const char* topArtName = "top.ans";
constexpr const char* bottomArtName = "bottom.ans";
constexpr int16_t setupTextWidth = 78;

void writeLine(const Text& text) {
    orvo::localWrite(text.view());
    orvo::localWrite("\r\n");
}

void writePlain(const char* text) { orvo::localWrite(text); }

// Reads the five lines of an art file into `lines`. Every step is checked, so
// a missing file stops the program before the store is touched. Each line is
// read into a fresh text and then copied, so only the line's own bytes reach
// the record.
void loadArtLines(const char* name, Text (&lines)[artPartLines]) {
    orvo::TextFile art;
    int err = art.openForReading(name);
    if (art.notAFile()) orvo::notAFileError(name);
    orvo::checkFile(err, art.name());
    for (Text& target : lines) {
        Text line;
        orvo::checkFile(art.readLine(line), art.name());
        target = line;
    }
    orvo::checkFile(art.close(), art.name());
}

void writeStore() {
    orvo::SharedRecords store;
    int err = store.create(messageStoreName, sizeof(MessageRecord));
    if (store.notAFile()) orvo::notAFileError(messageStoreName);
    orvo::checkFile(err, messageStoreName);
    orvo::checkFile(store.write(0, &messageRecord), messageStoreName);
    orvo::checkFile(store.close(), messageStoreName);
}

}  // namespace

[[noreturn]] void runSetup() {
    orvo::statusText("Init'ing Orvo's PLOV");

    // A fresh record: every byte 0, so the bytes behind each text are written
    // as 0 too.
    std::memset(static_cast<void*>(&messageRecord), 0, sizeof messageRecord);

    writeLine(orvo::centerText("Orvo's PLOV Init", setupTextWidth));
    writeLine("");
    writeLine(orvo::centerText("Ya know.. This is a _very_ simple program. the hardest part is the", setupTextWidth));
    writeLine(orvo::centerText("Comm routines which was covered by a door driver. and youll prolly", setupTextWidth));
    writeLine(orvo::centerText("never see this config part again so why waste exe space with pretty", setupTextWidth));
    writeLine(orvo::centerText("init options? this gets the job done nice and easy. :) ", setupTextWidth));
    writeLine("");
    writeLine("Where do you want the file to be made? eg: c:\\plov\\plov.ans");
    writePlain("Des: ");

    // Read into a fresh text: line editing leaves erased bytes behind the
    // text, which must not reach the record.
    Text path;
    orvo::checkFile(orvo::readLocalLine(path, 255), "");
    messageRecord.bulletinPath = path;

    writePlain("Loading top.ans..");
    loadArtLines(topArtName, messageRecord.topLines);
    writeLine("loaded");

    writePlain("loading bottom.ans..");
    loadArtLines(bottomArtName, messageRecord.bottomLines);
    writeLine("loaded");

    writeStore();
    orvo::exitDoor(orvo::exitDone);
}
