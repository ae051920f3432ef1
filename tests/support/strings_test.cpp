// The text and number helpers, as tables of inputs and expected results.
#include <gtest/gtest.h>

#include <string>

#include "support/strings.h"

namespace {

std::string str(const Text& t) { return std::string(t.view()); }
std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(CenterText, SameRunOfSpacesOnBothSidesCodesNotCounted) {
    struct Case { const char* text; int16_t width; std::string want; };
    const Case cases[] = {
        {"abc", 10, "   abc   "},        // odd difference: one narrower than the width
        {"abc", 9, "   abc   "},
        {"abc", 2, "abc"},               // wider than the width: unchanged
        {"abc", 3, "abc"},
        {"`rHi", 6, "  `rHi  "},         // the backquote code takes no room
        {"", 4, "    "},
        {"abc", -5, "abc"},              // negative difference cut toward zero, no spaces
        {"Orvo's PLOV Init", 78, spaces(31) + "Orvo's PLOV Init" + spaces(31)},
    };
    for (const Case& c : cases) EXPECT_EQ(str(centerText(c.text, c.width)), c.want) << c.text << " in " << c.width;
}

TEST(CenterText, ResultKeepsAt255Bytes) {
    Text t = repeatChar('x', 200);
    Text wide = centerText(t, 255);  // 27 spaces, 200, 27 spaces = 254
    EXPECT_EQ(wide.length(), 254);
    Text longer = centerText(t, 300);  // 50 + 200 + 50 would be 300: kept at 255
    EXPECT_EQ(longer.length(), 255);
}

TEST(Padding, AppendsSpacesAndNeverCuts) {
    struct Case { const char* text; int32_t target; std::string want; };
    const Case cases[] = {
        {"abc", 2, "abc"}, {"abc", 3, "abc"}, {"abc", 5, "abc  "}, {"", 0, ""}, {"", 3, "   "}, {"ab", -1, "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(padRight(c.text, c.target)), c.want) << c.text << " to " << c.target;
        Text v(c.text);
        padWithSpaces(v, c.target);
        EXPECT_EQ(str(v), c.want) << c.text << " to " << c.target;
    }
    Text full;
    padWithSpaces(full, 255);
    EXPECT_EQ(full.length(), 255);
}

TEST(StripBackquoteCodes, DropsTheQuoteAndTheCharacterAfterIt) {
    struct Case { const char* text; const char* want; };
    const Case cases[] = {
        {"a`", "a"}, {"``b", "b"}, {"`r4", "4"}, {"plain", "plain"}, {"x`ay`bz", "xyz"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(str(stripBackquoteCodes(c.text)), c.want) << c.text;
}

TEST(UpperCase, OnlyLettersAToZChange) {
    Text t("abz AZ 09 {}`@");
    t.append(static_cast<char>(0x84));  // a PC umlaut stays as it is
    t.append(static_cast<char>(0xE1));
    Text u = upperCase(t);
    EXPECT_EQ(str(u), std::string("ABZ AZ 09 {}`@\x84\xE1"));
}

TEST(NumberToText, DecimalWithMinusSignOnly) {
    struct Case { int32_t n; const char* want; };
    const Case cases[] = {
        {0, "0"}, {-5, "-5"}, {42, "42"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(str(numberToText(c.n)), c.want);
}

TEST(TextToNumber, WholeTextMustBeTheNumber) {
    struct Case { const char* text; int32_t want; };
    const Case cases[] = {
        {" 42", 42},
        {"   7", 7},
        {"42 ", 0},          // trailing blanks make it no number
        {"", 0},
        {"   ", 0},
        {"-17", -17},
        {"+8", 8},
        {"-", 0},
        {"+", 0},
        {"$1F", 31},
        {"$ff", 255},
        {"$", 0},
        {"-$", 0},
        {"-$10", -16},
        {"$FFFFFFFF", -1},   // 32 bits taken as the pattern
        {"$80000000", -2147483647 - 1},
        {"$100000000", 0},   // more than 32 bits
        {"$000000001", 1},   // leading zeros add no bits
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", 0},
        {"00000000000042", 42},
        {"99999999999999999999", 0},
        {"12a", 0},
        {"1 2", 0},
        {"\t5", 0},          // only byte 32 is skipped
        {"- 5", 0},
        {"$1G", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(textToNumber(c.text), c.want) << '"' << c.text << '"';
}

TEST(RepeatChar, CountCopies) {
    EXPECT_EQ(str(repeatChar('x', 0)), "");
    EXPECT_EQ(str(repeatChar('-', 3)), "---");
    EXPECT_EQ(repeatChar('=', 255).length(), 255);
}

TEST(IsAllDigits, EmptyTextCountsAsDigits) {
    EXPECT_TRUE(isAllDigits(""));
    EXPECT_TRUE(isAllDigits("0123456789"));
    EXPECT_FALSE(isAllDigits("12 "));
    EXPECT_FALSE(isAllDigits("-1"));
    EXPECT_FALSE(isAllDigits("1a"));
}

TEST(TrimAndFirstWord, OnlyByte32IsASpace) {
    struct Case { const char* text; const char* trimmed; const char* word; };
    const Case cases[] = {
        {"   ", "", ""},
        {"", "", ""},
        {" \tx\t ", "\tx\t", "\tx\t"},
        {"  John Smith  ", "John Smith", "John"},
        {"Smith", "Smith", "Smith"},
        {" a  b ", "a  b", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(trimSpaces(c.text)), c.trimmed) << '"' << c.text << '"';
        EXPECT_EQ(str(firstWord(c.text)), c.word) << '"' << c.text << '"';
    }
}

TEST(PipeCodes, StripDeletesAgainAtTheSamePositionCountDoesNot) {
    struct Case { const char* text; const char* stripped; int length; };
    const Case cases[] = {
        {"|03Hi|15!", "Hi!", 6},
        {"|B7x", "x", 3},
        {"a|1", "a|1", 0},       // no room for a code
        {"|0x", "|0x", 0},
        {"|01|02x", "x", 6},     // codes that come to stand together
        {"||1|23", "", 6},       // "|23" follows the deleted "||1" and goes too
        {"||03x", "3x", 6},      // "||0" is a code; the overlapping "|03" counts as well
        {"|||05", "|5", 6},
        {"|x0", "", 3},
        {"a|0|125b", "a|05b", 3}, // no look back: the "|05" left behind stays
        {"|", "|", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(stripPipeCodes(c.text)), c.stripped) << c.text;
        EXPECT_EQ(pipeCodeLength(c.text), c.length) << c.text;
    }
}

TEST(PipeCodeLength, KeptInEightBits) {
    Text t;
    while (t.length() + 4 <= 255) t.append("||00");  // two codes per four bytes: 63 groups
    // 126 overlapping codes take 378 characters by the count, kept modulo 256.
    EXPECT_EQ(pipeCodeLength(t), static_cast<uint8_t>(126 * 3));
}

TEST(FitToWidth, CutCountsEveryCodeThenPads) {
    struct Case { const char* text; uint8_t width; const char* want; };
    const Case cases[] = {
        {"|03Hello", 3, "|03Hel"},
        {"Hi", 4, "Hi  "},
        {"", 0, ""},
        {"Hello", 5, "Hello"},
        {"|03Hi", 4, "|03Hi  "},           // codes are not counted when padding
        {"ab|01cd", 2, "ab|01"},
        {"Hello|03", 3, "Hello|"},         // the code behind the cut lets more stay
        {"Hello|03World", 4, "Hello|0"},
        {"abc|01|02", 1, "abc|01|"},
        {"|01|02|03xyz", 1, "|01|02|03x"},
    };
    for (const Case& c : cases) EXPECT_EQ(str(fitToWidth(c.text, c.width)), c.want) << c.text << " in " << int(c.width);
}

TEST(FitToWidth, PadsAFullTextOnlyAsFarAsItHasRoom) {
    Text t = repeatChar('|', 200);  // bars alone are visible
    t.append("|01");                // 203 bytes, 200 visible
    Text fitted = fitToWidth(t, 255);
    EXPECT_EQ(fitted.length(), 255);
}

TEST(CenterOnScreen, ThirtyEightMinusHalfTheVisibleLength) {
    struct Case { std::string text; int lead; };
    const Case cases[] = {
        {"Hello", 36},
        {std::string(30, 'x'), 23},
        {"|03Hello", 36},                 // pipe codes do not count
        {"", 38},
        {std::string(74, 'x'), 1},
        {std::string(75, 'x'), 1},
        {std::string(76, 'x'), 0},        // 76 visible or more: no spaces
        {std::string(80, 'x'), 0},
    };
    for (const Case& c : cases) {
        Text t(c.text);
        EXPECT_EQ(str(centerOnScreen(t)), spaces(c.lead) + c.text) << c.text.size();
    }
}

}  // namespace
