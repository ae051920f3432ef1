#include "door/config_file.h"

#include <cstring>

#include "door/door_state.h"
#include "door/drop_text.h"
#include "door/local_messages.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"
#include "support/strings.h"

StartLine startLines[5];

void endInBackslash(StartLine& directory) {
    if (directory.empty() || directory.at(directory.length()) != '\\') directory += '\\';
}

void loadDoorConfig() {
    const Text name(doorConfig.configFileName);
    if (!fileExistsBySearch(name))
        startupFailure("|03u|11nable to find |07" + name + "|11!\r\n", 1);

    TextFile file;
    file.assign(name);
    resetWithRetry(file);

    // Exactly four lines are read; the check comes before each read, so a
    // file whose last line end closes line three has three lines only.
    for (int i = 1; i <= 4; ++i) {
        bool atEnd = false;
        ioCheck(file.eof(atEnd), file.name());
        if (atEnd) {
            ioCheck(file.close(), file.name());
            startupFailure("|03n|11ot enough lines in .cfg file!  read the docs!\r\n", 2);
        }
        // The folder is read whole, as long as a path may be; the other
        // lines are texts as the door keeps them (the kind as it stands).
        if (i == 2) {
            ioCheck(file.readLine(startLines[2]), file.name());
            continue;
        }
        Text line;
        ioCheck(file.readLine(line, 255), file.name());
        startLines[i] = i >= 3 ? boardText(line) : line;
    }
    ioCheck(file.close(), file.name());

    const Text kindLine(startLines[1].view());
    const int32_t kind = textToNumber(withoutBlanks(kindLine));
    if (kind < dropVivid || kind > dropDoor32) {
        Text held = asRead(kindLine);
        if (startLines[1].len >= 3 && std::memcmp(startLines[1].chars(), "\xEF\xBB\xBF", 3) == 0)
            held += " (a UTF-8 byte-order mark first)";
        startupFailure("|03i|11nvalid drop file type on line 1 of config file!\r\n|07line 1 of |15" + name +
                           "|07 holds " + held + "\r\n",
                       2);
    }

    endInBackslash(startLines[2]);

    doorConfig.dropFileKind = static_cast<uint8_t>(kind);
    doorConfig.dropFilePath = startLines[2];
    doorConfig.sysopName = startLines[3];
    doorConfig.bbsName = startLines[4];
}
