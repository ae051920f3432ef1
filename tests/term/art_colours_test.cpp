// The art's colour changes as the caller gets them: as they are where its
// terminal reads them as the local screen does, otherwise as the change
// they made; the local screen draws the art once the caller has it.
#include <string>

#include "term/ansi_file.h"
#include "term/art_colours.h"
#include "tests/harness/temp_dir.h"
#include "tests/term/term_fixture.h"

namespace {

bool alike(const std::string& params) {
    return readsAlike(reinterpret_cast<const uint8_t*>(params.data()), params.size());
}

// A terminal reads a reset as its own colours (light ones, on some), an
// empty parameter as a reset, and codes the local screen passes over (22,
// 39, 7, 38;5;n) as what they are: only colour changes of bold, blink and
// the eight colours, with both colours named after the last reset, leave
// it where the local screen is.
TEST(ArtColours, ChangesACallersTerminalReadsAsTheLocalScreenDoes) {
    struct Case {
        const char* params;
        bool alike;
    } cases[] = {
        {"34", true},          {"1;34", true},    {"44;37", true},       {"1;5;31;44", true},
        {"0;34;40", true},     {"0;1;31;44", true}, {"01;034", true},    {"31;0;32;40", true},
        {"0", false},          {"", false},       {"0;34", false},       {"34;0", false},
        {"34;", false},        {";34", false},    {"1;;34", false},      {"22", false},
        {"39", false},         {"49", false},     {"7", false},          {"38;5;1", false},
        {"4", false},          {"2;34", false},   {"90", false},         {"0;40;0;31", false},
    };
    for (const Case& c : cases) EXPECT_EQ(alike(c.params), c.alike) << c.params;
}

class ArtToCaller : public TermTest {
protected:
    TempDir dir;
    void SetUp() override {
        TermTest::SetUp();
        dir.enter();
    }
    std::string shown(const std::string& art) {
        dir.write("ART.ANS", art);
        fake.sent.clear();
        showAnsiFile("ART.ANS");
        return fake.sent;
    }
};

TEST_F(ArtToCaller, AlikeChangesPassAsTheyAreOthersAsTheChangeTheyMade) {
    shown(ESC + "[0m");  // the caller's colours known from here on
    const std::string art = ESC + "[1;34mA" + ESC + "[0;31mB" + ESC + "[22mC" + ESC + "[44;37mD" + ESC + "[2;5HE";
    // 0;31 from bright blue: the bright half lost, named outright; 22 does
    // nothing on the local screen, so nothing for the caller.
    EXPECT_EQ(shown(art), ESC + "[1;34mA" + ESC + "[0;31;40mB" + "C" + ESC + "[44;37mD" + ESC + "[2;5HE");
    EXPECT_EQ(console.textAttr, 0x17);
    EXPECT_EQ(consoleRow(1), "ABCD");
    EXPECT_EQ(consoleRow(2), "    E");
    EXPECT_FALSE(localBacklogHeld()) << "the display ends with the local screen drawn";
}

}  // namespace
