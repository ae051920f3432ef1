#include "app/message_store.h"

#include <cstring>

#include "door/door_state.h"
#include "input/status_bar.h"
#include "sysop/console.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"
#include "support/strings.h"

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
    console.write(text.chars(), text.len);
    console.write("\r\n");
}

void writePlain(const char* text) { console.write(text); }

// Reads the five lines of an art file into `lines`. Every step is checked, so
// a missing file stops the program before the store is touched. Each line is
// read into a fresh text and then copied, so only the line's own bytes reach
// the record.
void loadArtLines(const char* name, Text (&lines)[artPartLines]) {
    TextFile art;
    art.assign(name);
    int err = art.reset();
    if (art.notAFile()) notAFileError(name);
    ioCheck(err, art.name());
    for (Text& target : lines) {
        Text line;
        ioCheck(art.readLine(line, 255), art.name());
        target = line;
    }
    ioCheck(art.close(), art.name());
}

void writeStore() {
    RecordFile store;
    store.assign(messageStoreName, sizeof(MessageRecord));
    int err = store.rewrite();
    if (store.notAFile()) notAFileError(messageStoreName);
    ioCheck(err, store.name());
    ioCheck(store.writeRecord(&messageRecord), store.name());
    ioCheck(store.close(), store.name());
}

}  // namespace

[[noreturn]] void runSetup() {
    doorConfig.statusMessage = "Init'ing Orvo's PLOV";
    showStatusText();

    // A fresh record: every byte 0, so the bytes behind each text are written
    // as 0 too.
    std::memset(static_cast<void*>(&messageRecord), 0, sizeof messageRecord);

    writeLine(centerText("Orvo's PLOV Init", setupTextWidth));
    writeLine("");
    writeLine(centerText("Ya know.. This is a _very_ simple program. the hardest part is the", setupTextWidth));
    writeLine(centerText("Comm routines which was covered by a door driver. and youll prolly", setupTextWidth));
    writeLine(centerText("never see this config part again so why waste exe space with pretty", setupTextWidth));
    writeLine(centerText("init options? this gets the job done nice and easy. :) ", setupTextWidth));
    writeLine("");
    writeLine("Where do you want the file to be made? eg: c:\\plov\\plov.ans");
    writePlain("Des: ");

    // Read into a fresh text: line editing leaves erased bytes behind the
    // text, which must not reach the record.
    Text path;
    ioCheck(platform().readConsoleLine(path, 255), "");
    messageRecord.bulletinPath = path;

    writePlain("Loading top.ans..");
    loadArtLines(topArtName, messageRecord.topLines);
    writeLine("loaded");

    writePlain("loading bottom.ans..");
    loadArtLines(bottomArtName, messageRecord.bottomLines);
    writeLine("loaded");

    writeStore();
    haltProgram(0);
}
