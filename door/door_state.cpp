/*
 * Defines the three program-wide records and the operations that fill and clear them.
 * initDoorSettings writes default colours and texts, while resetDoorState zeroes the records
 * together with callerScreen. The node number is held both in callerInfo and by the board log, so
 * both functions that change it touch the two together.
 */
#include "door/door_state.h"

#include "term/caller_screen.h"
#include "platform/board_log.h"

DoorConfig doorConfig;
CallerInfo callerInfo;
SessionState sessionState;

void setCallerNode(uint8_t node) {
    callerInfo.nodeNumber = node;
    setBoardLogNode(node);
}

void initDoorSettings() {
    doorConfig.configFileName = "DOOR.CFG";
    doorConfig.doorName = "Generic Door";
    doorConfig.chatSysopFg = 15;
    doorConfig.chatSysopBg = 0;
    doorConfig.chatUserFg = 7;
    doorConfig.chatUserBg = 0;
    doorConfig.statusBackColour = 1;
    doorConfig.statusBracketColour = 8;
    doorConfig.statusLabelColour = 7;
    doorConfig.statusValueColour = 15;
    doorConfig.sysopName = "SysOp";
    doorConfig.bbsName = "BBS";
    callerScreen.morePrompt = "|08-|07- M|15ore [Y/n]?";
    doorConfig.timeUpMessage = "|07S|15orry, time's up!  |07R|15eturning to BBS ...";
    doorConfig.inactivityMessage = "|03i|11nactivity |03t|11imeout, hanging up ...";
    doorConfig.inactivityWarning = "|03w|11ake |03u|11p!! Youre about to be disconnected..";
    doorConfig.inactivityMinutes = 5;
    sessionState.keyHelpShown = false;
    doorConfig.kickMessage = "|08% |07returning to bbs |08%";
    sessionState.fossilActive = false;
    // Joined from doorName at this moment, giving "Playing Generic Door!"; a doorName assigned
    // later does not change this text.
    doorConfig.statusMessage = "Playing " + doorConfig.doorName + "!";
}

void resetDoorState() {
    doorConfig = DoorConfig{};
    callerInfo = CallerInfo{};
    sessionState = SessionState{};
    callerScreen = CallerScreen{};
    // The log's node lies outside the records, so clearing callerInfo alone would not reach it.
    setBoardLogNode(0);
}
