#include "door/local_messages.h"

#include "platform/board_log.h"
#include "sysop/console.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "support/strings.h"

// Sets the local foreground from a colour number: 0..15 is that colour, a
// number above 15 blinks in colour number mod 16. The number is taken as a
// byte, so a negative one lands in the blinking range too. The background
// stays as it is.
static void setLocalForeground(int32_t number) {
    uint8_t colour = static_cast<uint8_t>(number);
    uint8_t attr = static_cast<uint8_t>((console.textAttr & 0x70) | (colour & 0x0F));
    if (colour > 15) attr = static_cast<uint8_t>(attr | 0x80);
    console.textAttr = attr;
}

void localMessage(const Text& text) {
    const int n = text.length();
    for (int i = 1; i <= n; ++i) {
        if (text.at(i) == '|') {
            // The two characters after the bar, fewer at the end of the text.
            Text code;
            for (int j = i + 1; j <= n && j <= i + 2; ++j) code.append(static_cast<char>(text.at(j)));
            setLocalForeground(textToNumber(code));
        }
        // A bar and the two characters after it are never shown.
        bool hidden = text.at(i) == '|' || (i >= 2 && text.at(i - 1) == '|') || (i >= 3 && text.at(i - 2) == '|');
        if (!hidden) console.writeChar(text.at(i));
    }
}

void errorTone() {
    static constexpr struct {
        unsigned hz, ms;
    } alarm[] = {{1100, 100}, {900, 100}, {800, 50}, {900, 100}, {1100, 100}};
    for (const auto& t : alarm) platform().tone(t.hz, t.ms);
}

void startupFailure(const Text& message, int exitCode) {
    localMessage(message);
    logToBoard(message);
    errorTone();
    haltProgram(exitCode);
}
