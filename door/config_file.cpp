#include "door/config_file.h"

#include "door/door_state.h"
#include "door/local_messages.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"
#include "support/strings.h"

ShortString<60> startLines[5];

void endInBackslash(ShortString<60>& directory) {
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
        Text line;
        ioCheck(file.readLine(line, 60), file.name());
        startLines[i] = line;
    }
    ioCheck(file.close(), file.name());

    const int32_t kind = textToNumber(startLines[1]);
    if (kind < dropVivid || kind > dropDoor32)
        startupFailure("|03i|11nvalid drop file type on line 1 of config file!\r\n", 2);

    endInBackslash(startLines[2]);

    doorConfig.dropFileKind = static_cast<uint8_t>(kind);
    doorConfig.dropFilePath = startLines[2];
    doorConfig.sysopName = startLines[3];
    doorConfig.bbsName = startLines[4];
}
