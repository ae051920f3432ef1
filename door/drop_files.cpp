#include "door/drop_files.h"

#include "door/config_file.h"
#include "door/door_state.h"
#include "door/local_messages.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "support/file_access.h"
#include "support/strings.h"

namespace {

// One open drop file, read line by line. Every read goes through the I/O
// check; a line read after the end of the file is empty.
class DropReader {
public:
    explicit DropReader(const Text& name) {
        file_.assign(name);
        resetWithRetry(file_);
    }

    Text line(int capacity = 255) {
        Text t;
        ioCheck(file_.readLine(t, capacity), file_.name());
        return t;
    }
    void skip(int lines = 1) {
        for (int i = 0; i < lines; ++i) line();
    }
    // Skips up to `lines` lines while the file lasts.
    void skipWhileAny(int lines) {
        for (int i = 0; i < lines && !atEnd(); ++i) line();
    }
    template <int N>
    void text(ShortString<N>& field) {
        field = line(N);
    }
    int32_t number() { return textToNumber(line()); }
    // The fourth character of the line as a one-digit number: COM1 and COM1:
    // give 1; a shorter line or another character gives 0.
    uint8_t portDigit() {
        Text t = line();
        if (t.length() < 4 || t.at(4) < '0' || t.at(4) > '9') return 0;
        return static_cast<uint8_t>(t.at(4) - '0');
    }
    bool atEnd() {
        bool end = false;
        ioCheck(file_.eof(end), file_.name());
        return end;
    }
    void close() { ioCheck(file_.close(), file_.name()); }

private:
    TextFile file_;
};

Text dropFileName(int kind) {
    Text base;
    switch (kind) {
    case dropVivid: base = "VIVID" + numberToText(callerInfo.nodeNumber) + ".SYS"; break;
    case dropDorinfo: base = "DORINFO" + numberToText(callerInfo.nodeNumber) + ".DEF"; break;
    default: base = "DOOR.SYS"; break;
    }
    return upperCase(startLines[2] + base);
}

void readVivid(DropReader& in) {
    callerInfo.userNumber = static_cast<uint16_t>(in.number());
    in.text(callerInfo.realName);
    in.text(callerInfo.handle);
    in.text(callerInfo.location);
    in.skip();
    callerInfo.timeLeftMinutes = static_cast<int16_t>(in.number());
    callerInfo.securityLevel = static_cast<uint16_t>(in.number());
    in.skip(2);
    callerInfo.comPort = static_cast<uint8_t>(in.number());
    callerInfo.callerBaud = in.number();
    callerInfo.portBaud = in.number();
    in.text(callerInfo.phoneNumber);
    in.text(callerInfo.birthDate);
}

void readDorinfo(DropReader& in) {
    in.skip(3);
    callerInfo.comPort = in.portDigit();
    callerInfo.callerBaud = textToNumber(firstWord(in.line()));
    callerInfo.portBaud = 38400;
    in.skip();
    in.text(callerInfo.realName);
    Text lastName = in.line();
    if (!lastName.empty()) callerInfo.realName = callerInfo.realName + ' ' + lastName;
    in.text(callerInfo.location);
    in.skip();
    callerInfo.securityLevel = static_cast<uint16_t>(in.number());
    callerInfo.timeLeftMinutes = static_cast<int16_t>(in.number());
}

void readDoorSys(DropReader& in) {
    callerInfo.comPort = in.portDigit();
    callerInfo.callerBaud = in.number();
    in.skip();
    callerInfo.nodeNumber = static_cast<uint8_t>(in.number());
    callerInfo.portBaud = in.number();
    in.skip(4);
    in.text(callerInfo.realName);
    in.text(callerInfo.location);
    in.text(callerInfo.phoneNumber);
    in.skip(2);
    callerInfo.securityLevel = static_cast<uint16_t>(in.number());
    in.skip(3);
    callerInfo.timeLeftMinutes = static_cast<int16_t>(in.number());

    // The longer forms: user number on line 26, birth date on line 32.
    if (in.atEnd()) return;
    in.skipWhileAny(6);
    if (in.atEnd()) return;
    callerInfo.userNumber = static_cast<uint16_t>(in.number());
    in.skipWhileAny(5);
    if (!in.atEnd()) in.text(callerInfo.birthDate);
}

}  // namespace

void readDropFile(int kind) {
    if (kind < dropVivid || kind > dropDoorSys) return;
    const Text name = dropFileName(kind);
    if (!fileExistsBySearch(name)) startupFailure("|03u|11nable to find |15" + name + "\r\n", 4);

    DropReader in(name);
    switch (kind) {
    case dropVivid: readVivid(in); break;
    case dropDorinfo: readDorinfo(in); break;
    default: readDoorSys(in); break;
    }
    in.close();

    // A port or speed of 0 is a caller at the local keyboard.
    if (callerInfo.comPort == 0 || callerInfo.callerBaud == 0) sessionState.localMode = true;
}
