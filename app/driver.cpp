// The program driver: start-up, the setup dispatch, the set-up warning, the
// door session, the main screen with its menu, and Quit.
#include "app/driver.h"

#include "app/farewell.h"
#include "app/message_entry.h"
#include "app/message_store.h"
#include "app/program_info.h"
#include "app/store_file.h"
#include "door/door_state.h"
#include "input/status_bar.h"
#include "platform/board_log.h"
#include "platform/command_args.h"
#include "sysop/console.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"
#include "support/strings.h"
#include "term/ansi.h"
#include "term/ansi_file.h"
#include "term/pipe_codes.h"
#include "widgets/menu.h"
#include "orvo/door.h"

namespace {

constexpr const char* configName = "orvo.cfg";
constexpr const char* mainArtName = "orvo.ans";
constexpr int menuEnter = 1;
constexpr int menuQuit = 2;

MenuSpec mainMenu;

// A first command-line word "INIT", in any letter case, asks for setup mode.
bool setupRequested() { return upperCase(paramStr(1)) == "INIT"; }

// Warns the sysop on the local screen when the door has not been set up; the
// missing file stops the program later, where it is opened.
void warnWhenNotSetUp() {
    if (!fileExists(configName) || !fileExists(messageStoreName)) {
        static const char warning[] = "The sysop has not initalized Orvo's PLOV. KICK HIS ASS!\r\n";
        console.write(warning);
        logToBoard(warning);
    }
}

void fillMainMenu() {
    mainMenu.count = 2;
    mainMenu.items[1].text = "Enter a new message";
    mainMenu.items[1].hotkey = 'E';
    mainMenu.items[2].text = "Quit";
    mainMenu.items[2].hotkey = 'Q';
    mainMenu.bracketColour = 1;
    mainMenu.textColour = 15;
    mainMenu.barColour = 4;
}

// The art, the stored message with its author, and the menu's place.
void drawMainScreen() {
    clearScreen();
    showAnsiFile(mainArtName);
    setForeground(15);
    for (int i = 0; i < postingLines; ++i) {
        gotoXY(6, static_cast<uint8_t>(3 + i));
        writeCodes(messageRecord.messageLines[i]);
    }
    setForeground(1);
    gotoXY(6, 9);
    writeCodes("Posted by: ");
    setForeground(15);
    writeCodes(messageRecord.author);
    gotoXY(28, 15);
}

int runMainScreen() {
    drawMainScreen();
    doorConfig.statusMessage = "Answer the question!";
    showStatusText();
    int result = menuSelect(mainMenu);
    setBackground(0);
    return result;
}

}  // namespace

void messageDoorBody() {
    openStore();
    refuseSpecialFile(mainArtName);
    fillMainMenu();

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
