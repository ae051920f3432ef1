// The lightbar menu: a vertical list of "(K) text" items drawn at the cursor,
// a coloured bar moved with Up and Down, chosen with Enter or a hotkey.
#include "widgets/menu.h"

#include "input/key_input.h"
#include "support/key_codes.h"
#include "sysop/console.h"
#include "term/ansi.h"
#include "term/pipe_codes.h"

namespace {

constexpr uint8_t hotkeyColour = 15;

uint8_t upperAscii(uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 32) : key; }

// The first item, 1 to count, whose hotkey is the key turned to upper case;
// 0 when none is.
int hotkeyItem(const MenuSpec& spec, uint8_t key) {
    uint8_t upper = upperAscii(key);
    for (int i = 1; i <= spec.count; ++i)
        if (static_cast<uint8_t>(spec.items[i].hotkey) == upper) return i;
    return 0;
}

void drawItem(const MenuSpec& spec, int i, int x0, int y0) {
    gotoXY(static_cast<uint8_t>(x0), static_cast<uint8_t>(y0 + i - 1));
    setForeground(static_cast<uint8_t>(spec.bracketColour));
    writeCodes("(");
    setForeground(hotkeyColour);
    Text key;
    key.append(spec.items[i].hotkey);
    writeCodes(key);
    setForeground(static_cast<uint8_t>(spec.bracketColour));
    writeCodes(")");
    setForeground(static_cast<uint8_t>(spec.textColour));
    writeLineCodes(" " + spec.items[i].text);
}

// Pads every text to the widest, so the bar is as wide on every item.
void padTexts(MenuSpec& spec) {
    int widest = 0;
    for (int i = 1; i <= spec.count; ++i)
        if (spec.items[i].text.length() > widest) widest = spec.items[i].text.length();
    for (int i = 1; i <= spec.count; ++i)
        while (spec.items[i].text.length() < widest) spec.items[i].text.append(' ');
}

// Redraws an item's text, behind "(K) ", on the given background.
void paintText(const MenuSpec& spec, int i, int x0, int y0, uint8_t background) {
    gotoXY(static_cast<uint8_t>(x0 + 4), static_cast<uint8_t>(y0 + i - 1));
    setBackground(background);
    writeLineCodes(spec.items[i].text);
}

enum class MenuKey { up, down, enter, hotkey };

// Reads keys until one means something to the menu; others are ignored.
MenuKey readMenuKey(const MenuSpec& spec, int& hotItem) {
    for (;;) {
        const Key key = readKey();
        if (key.nav == NavKey::up) return MenuKey::up;
        if (key.nav == NavKey::down) return MenuKey::down;
        if (key.byte == keyEnter) return MenuKey::enter;
        hotItem = hotkeyItem(spec, key.byte);
        if (hotItem != 0) return MenuKey::hotkey;
    }
}

}  // namespace

int16_t menuSelect(MenuSpec spec) {
    menuHideCursor();
    int x0 = console.whereX();
    int y0 = console.whereY();
    setBackground(0);
    for (int i = 1; i <= spec.count; ++i) drawItem(spec, i, x0, y0);
    padTexts(spec);

    int sel = 1;
    int prev = 0;
    for (;;) {
        if (prev != 0) paintText(spec, prev, x0, y0, 0);
        paintText(spec, sel, x0, y0, static_cast<uint8_t>(spec.barColour));
        int hotItem = 0;
        switch (readMenuKey(spec, hotItem)) {
        case MenuKey::up:
            prev = sel;
            sel = sel == 1 ? spec.count : sel - 1;
            break;
        case MenuKey::down:
            prev = sel;
            sel = sel == spec.count ? 1 : sel + 1;
            break;
        case MenuKey::enter:
            menuShowCursor();
            return static_cast<int16_t>(sel);
        case MenuKey::hotkey:
            menuShowCursor();
            return static_cast<int16_t>(hotItem);
        }
    }
}

void menuHideCursor() { console.setCursorShape(0x26, 0x07); }

void menuShowCursor() { console.setCursorShape(0x05, 0x06); }
