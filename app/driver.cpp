// The program driver: the message door as the kit runs it: the setup
// dispatch, the set-up warning, the main screen with its menu, and Quit.
#include "app/driver.h"

#include "app/farewell.h"
#include "app/message_entry.h"
#include "app/message_store.h"
#include "app/program_info.h"
#include "app/store_file.h"
#include "orvo/door.h"
#include "orvo/files.h"
#include "orvo/input.h"
#include "orvo/local.h"
#include "orvo/log.h"
#include "orvo/output.h"
#include "orvo/text_tools.h"

namespace {

constexpr const char* configName = "orvo.cfg";
constexpr const char* mainArtName = "orvo.ans";
constexpr int menuEnter = 0;
constexpr int menuQuit = 1;

constexpr orvo::MenuItem mainMenu[] = {{"Enter a new message", 'E'}, {"Quit", 'Q'}};
constexpr orvo::MenuColours mainMenuColours = {1, 15, 4};

// A first command-line word "INIT", in any letter case, asks for setup mode.
bool setupRequested() { return orvo::upperCase(Text(orvo::commandWord(1))) == "INIT"; }

// Warns the sysop on the local screen when the door has not been set up; the
// missing file stops the program later, where it is opened.
void warnWhenNotSetUp() {
    // Whether they are there, not whether they open now: an unreadable or
    // locked file is its own error where it is opened.
    if (!orvo::fileExists(configName) || !orvo::fileExists(messageStoreName)) {
        static const char warning[] = "The sysop has not initalized Orvo's PLOV. KICK HIS ASS!\r\n";
        orvo::localWrite(warning);
        orvo::logLine(warning);
    }
}

// The art, the stored message with its author, and the menu's place.
void drawMainScreen() {
    orvo::clearScreen();
    orvo::showArt(mainArtName);
    orvo::setForeground(15);
    for (int i = 0; i < postingLines; ++i) {
        orvo::gotoXY(6, 3 + i);
        orvo::print(messageRecord.messageLines[i].view());
    }
    orvo::setForeground(1);
    orvo::gotoXY(6, 9);
    orvo::print("Posted by: ");
    orvo::setForeground(15);
    orvo::print(messageRecord.author.view());
    orvo::gotoXY(28, 15);
}

int runMainScreen() {
    drawMainScreen();
    orvo::statusText("Answer the question!");
    int result = orvo::menu(mainMenu, mainMenuColours);
    orvo::setBackground(0);
    return result;
}

}  // namespace

void messageDoorBody() {
    openStore();
    orvo::refuseSpecialFile(mainArtName);

    for (;;) {
        int result = runMainScreen();
        if (result == menuQuit) break;
        // A declined posting leaves the main screen to show what the store
        // holds now (another node may have posted meanwhile); a stored one
        // shows this caller's posting.
        if (result == menuEnter && !enterMessage()) rereadStore();
    }

    closeStore();
    showFarewell();
}

const orvo::DoorInfo& messageDoorInfo() {
    static const orvo::DoorInfo info = [] {
        orvo::DoorInfo i;
        i.name = "Orvo's PLOV";
        i.program = ORVO_PROGRAM_NAME;
        i.version = ORVO_VERSION;
        i.help = programUsage;
        i.configFile = configName;
        i.commandWords = [] {
            if (setupRequested()) runSetup();
        };
        i.beforeSession = warnWhenNotSetUp;
        return i;
    }();
    return info;
}

[[noreturn]] void runProgram() { orvo::runSession(messageDoorInfo(), messageDoorBody); }
