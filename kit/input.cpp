/*
 * Adapts the door's key reader, line editor, menu and status bar to the kit's types. Arguments are
 * clamped or converted on the way in, and results are copied into plain kit structures on the way
 * out.
 */
#include "orvo/input.h"

#include <cstring>

#include "door/door_state.h"
#include "input/key_input.h"
#include "input/status_bar.h"
#include "support/short_string.h"
#include "widgets/line_editor.h"
#include "widgets/menu.h"

namespace orvo {

Key readKey() {
    Key key;
    key.byte = ::readKey();
    // Navigation flags count only when the byte is 0; if several are set, the first test below
    // wins.
    if (key.byte != 0) return key;
    if (navKeys.navUp) key.nav = Nav::up;
    else if (navKeys.navDown) key.nav = Nav::down;
    else if (navKeys.navLeft) key.nav = Nav::left;
    else if (navKeys.navRight) key.nav = Nav::right;
    else if (navKeys.navHome) key.nav = Nav::home;
    else if (navKeys.navEnd) key.nav = Nav::end;
    else if (navKeys.navDelete) key.nav = Nav::del;
    return key;
}

bool keyWaiting() { return ::keyWaiting(); }

Line editLine(std::string_view initial, int maxLength) {
    // Clamped before narrowing, since 256 would become 0 as a uint8_t.
    uint8_t most = static_cast<uint8_t>(maxLength < 1 ? 1 : maxLength > 255 ? 255 : maxLength);
    Text edited = ::editLine(Text(initial), most);
    Line line;
    line.length = edited.length();
    std::memcpy(line.chars, edited.chars(), static_cast<std::size_t>(line.length));
    return line;
}

int menu(std::span<const MenuItem> items, MenuColours colours) {
    MenuSpec spec;
    // Items past the twenty-fifth are dropped.
    std::size_t n = items.size() < 25 ? items.size() : 25;
    spec.count = static_cast<int16_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The menu's slots count from 1, so item 0 goes into slot 1.
        spec.items[i + 1].text = Text(items[i].text);
        char hot = items[i].hotkey;
        spec.items[i + 1].hotkey = hot >= 'a' && hot <= 'z' ? static_cast<char>(hot - 32) : hot;
    }
    spec.bracketColour = static_cast<uint16_t>(colours.bracket);
    spec.textColour = static_cast<uint16_t>(colours.text);
    spec.barColour = static_cast<uint16_t>(colours.bar);
    int chosen = menuSelect(spec);
    // Back to counting from 0: choice 3 returns 2, and anything below 1 returns 0.
    return chosen >= 1 ? chosen - 1 : 0;
}

void statusText(std::string_view text) {
    doorConfig.statusMessage = Text(text);
    showStatusText();
}

}  // namespace orvo
