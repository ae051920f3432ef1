#include "door/local_messages.h"

#include "term/caller_screen.h"
#include "tests/door/door_fixture.h"

namespace {

using LocalMessage = DoorTest;

TEST_F(LocalMessage, ShowsOnlyTheLettersEachInTheColourOfTheCodeBeforeIt) {
    localMessage("|03e|11rror initializing fossil driver!");
    EXPECT_EQ(consoleRow(1), "error initializing fossil driver!");
    EXPECT_EQ(consoleAttr(1, 1), 3);
    for (int c = 2; c <= 33; ++c) EXPECT_EQ(consoleAttr(c, 1), 11) << "column " << c;
}

TEST_F(LocalMessage, CodeTable) {
    struct Case {
        const char* text;
        uint8_t startAttr;
        const char* shown;
        uint8_t endAttr;
    } cases[] = {
        {"|15x", 0x07, "x", 0x0F},
        {"|14x", 0x17, "x", 0x1E},   // the background stays
        {"|20x", 0x17, "x", 0x94},   // above 15: blinks in colour 20 mod 16
        {"|07x", 0x8F, "x", 0x07},   // a plain colour ends the blinking
        {"|abx", 0x07, "x", 0x00},   // not a number: black
        {"|B7x", 0x47, "x", 0x40},   // no background codes here: black on red
        {"ab|", 0x07, "ab", 0x00},   // a bar at the end: nothing shown, black
        {"a|1", 0x07, "a", 0x01},    // one character after the bar
        {"|3x", 0x07, "", 0x00},     // "3x" is no number; both hidden
        {"||05z", 0x07, "z", 0x05},  // the second bar is a code of its own
        {"", 0x25, "", 0x25},
    };
    for (const Case& c : cases) {
        console.reset();
        console.textAttr = c.startAttr;
        localMessage(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(consoleRow(1), c.shown);
        EXPECT_EQ(console.textAttr, c.endAttr);
    }
}

TEST_F(LocalMessage, CrLfMovesToTheStartOfTheNextLine) {
    console.gotoXY(10, 3);
    localMessage("|07hi\r\n");
    EXPECT_EQ(console.whereX(), 1);
    EXPECT_EQ(console.whereY(), 4);
}

TEST_F(LocalMessage, NothingReachesTheCallerInAnyMode) {
    for (bool local : {false, true}) {
        callerScreen.localMode = local;
        sessionState.fossilActive = !local;
        localMessage("|03u|11nable to find |07orvo.cfg|11!\r\n");
        errorTone();
    }
    EXPECT_EQ(fake.sent, "");
    EXPECT_TRUE(fake.linkCalls().empty());
}

TEST_F(LocalMessage, ErrorToneSoundsTheFiveTonesOfTheAlarm) {
    uint64_t before = fake.nowMs;
    errorTone();
    EXPECT_EQ(tones(), alarm());
    EXPECT_EQ(fake.nowMs - before, 450u);
}

}  // namespace
