#include "door/drop_files.h"

#include "term/caller_screen.h"
#include "door/caller_handle.h"
#include "door/config_file.h"
#include "door/door32_sys.h"
#include "door/door_state.h"
#include "door/drop_reader.h"
#include "door/local_messages.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"
#include "support/strings.h"

namespace {

// The drop file's name: the folder as the board wrote it (whole, as long as
// a path may be), then the kind's name; every name is looked up without
// regard to case. A folder longer than the system's paths names no file the
// door can open: a start-up error that shows it, not a search for a name the
// board never wrote.
PathText dropFileName(int kind) {
    Text base;
    switch (kind) {
    case dropVivid: base = "VIVID" + numberToText(callerInfo.nodeNumber) + ".SYS"; break;
    case dropDorinfo: base = "DORINFO" + numberToText(callerInfo.nodeNumber) + ".DEF"; break;
    case dropDoor32: base = "DOOR32.SYS"; break;
    default: base = "DOOR.SYS"; break;
    }
    const StartLine& folder = startLines[2];
    PathText name = folder;
    for (int k = 1; k <= base.len; ++k) name += static_cast<char>(base.at(k));
    if (folder.cut || name.cut) {
        Text shown;
        shown.assign(folder.chars(), folder.len > 60 ? 60 : folder.len);
        startupFailure("|03d|11rop file path too long (more than |15" + numberToText(static_cast<int32_t>(PathText::capacity - base.len)) +
                           "|11 characters): |15" + shown + "...\r\n",
                       4);
    }
    return name;
}

// A long name as the door's messages show it: its first 255 bytes.
Text shownName(const PathText& name) { return Text(name.view()); }

// Where the door looked for a name: the path on this system it stands for.
Text lookedFor(const PathText& name) {
    char path[PATH_MAX];
    if (!resolveDosPath(name.chars(), name.len, path, sizeof path)) return Text();
    return Text(path);
}

void readVivid(DropReader& in) {
    callerInfo.userNumber = static_cast<uint16_t>(in.number());
    in.text(callerInfo.realName);
    in.text(callerInfo.handle);
    // An empty handle line: the author of the caller's postings is the real name.
    if (trimSpaces(callerInfo.handle).empty()) callerInfo.handle = callerInfo.realName;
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
    callerInfo.callerBaud = textToNumber(firstWord(withoutBlanks(in.line())));
    callerInfo.portBaud = 38400;
    in.skip();
    in.text(callerInfo.realName);
    Text lastName = in.textLine();
    if (!lastName.empty()) callerInfo.realName = callerInfo.realName + ' ' + lastName;
    in.text(callerInfo.location);
    in.skip();
    callerInfo.securityLevel = static_cast<uint16_t>(in.number());
    callerInfo.timeLeftMinutes = static_cast<int16_t>(in.number());
    // The author of the caller's postings: the name as the status bar shows it.
    callerInfo.handle = callerInfo.realName;
}

void readDoorSys(DropReader& in) {
    callerInfo.comPort = in.portDigit();
    callerInfo.callerBaud = in.number();
    in.skip();
    // "/N" is the sysop's word for this start, over the file's node, as for
    // DOOR32.SYS; a node of 0 is node 1.
    const auto node = static_cast<uint8_t>(in.number());
    if (!sessionState.nodeSwitchGiven) setCallerNode(node == 0 ? 1 : node);
    callerInfo.portBaud = in.number();
    in.skip(4);
    in.text(callerInfo.realName);
    in.text(callerInfo.location);
    in.text(callerInfo.phoneNumber);
    in.skip(2);
    callerInfo.securityLevel = static_cast<uint16_t>(in.number());
    in.skip(3);
    callerInfo.timeLeftMinutes = static_cast<int16_t>(in.number());
    // The author of the caller's postings: the full name, or the alias of
    // line 36 when the file has one.
    callerInfo.handle = callerInfo.realName;

    // The longer forms: user number on line 26, birth date on line 32, the
    // alias on line 36.
    if (in.atEnd()) return;
    in.skipWhileAny(6);
    if (in.atEnd()) return;
    callerInfo.userNumber = static_cast<uint16_t>(in.number());
    in.skipWhileAny(5);
    if (in.atEnd()) return;
    in.text(callerInfo.birthDate);
    in.skipWhileAny(3);
    if (in.atEnd()) return;
    ShortString<30> alias;
    in.text(alias);
    if (!trimSpaces(alias).empty()) callerInfo.handle = alias;  // a blank alias is none
}

}  // namespace

void readDropFile(int kind) {
    if (kind < dropVivid || kind > dropDoor32) return;
    const PathText name = dropFileName(kind);
    if (!fileExistsBySearch(name.chars(), name.len))
        startupFailure("|03u|11nable to find |15" + shownName(name) + "\r\n|07(looked for |15" + lookedFor(name) +
                           "|07)\r\n",
                       4);

    DropReader in(name);
    switch (kind) {
    case dropVivid: readVivid(in); break;
    case dropDorinfo: readDorinfo(in); break;
    case dropDoor32: {
        // Its comm type, not the speed, says whether the session is local.
        int32_t handle = -1;
        const bool onLink = readDoor32Sys(in, handle);
        in.close();
        if (onLink) takeDropFileHandle(handle, shownName(name));
        return;
    }
    default: readDoorSys(in); break;
    }
    in.close();

    // A port or speed of 0 is a caller at the local keyboard.
    if (callerInfo.comPort == 0 || callerInfo.callerBaud == 0) callerScreen.localMode = true;
}
