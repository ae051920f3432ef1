/*
 * Translates between the kit's input calls and the door's own widgets. Keys cross by a plain cast,
 * which the compile-time checks on both sets of codes make valid. Text and menus are converted to
 * the door's types, and the results come back as kit values.
 */
#include "orvo/input.h"

#include <cstring>

#include "door/door_state.h"
#include "input/key_input.h"
#include "input/status_bar.h"
#include "support/key_codes.h"
#include "support/short_string.h"
#include "widgets/line_editor.h"
#include "widgets/menu.h"

// The kit's key codes are the door's own, under the kit's names.
static_assert(orvo::keyEnter == ::keyEnter && orvo::keyBackspace == ::keyBackspace && orvo::keyEscape == ::keyEscape);

namespace orvo {

// The kit's navigation meanings are the door's own, in the same order.
static_assert(static_cast<int>(Nav::none) == static_cast<int>(NavKey::none) &&
              static_cast<int>(Nav::up) == static_cast<int>(NavKey::up) &&
              static_cast<int>(Nav::down) == static_cast<int>(NavKey::down) &&
              static_cast<int>(Nav::left) == static_cast<int>(NavKey::left) &&
              static_cast<int>(Nav::right) == static_cast<int>(NavKey::right) &&
              static_cast<int>(Nav::home) == static_cast<int>(NavKey::home) &&
              static_cast<int>(Nav::end) == static_cast<int>(NavKey::end) &&
              static_cast<int>(Nav::del) == static_cast<int>(NavKey::del));

Key readKey() {
    // The leading :: picks the door's function and type; without it the kit's readKey would call
    // itself.
    const ::Key read = ::readKey();
    Key key;
    key.byte = read.byte;
    // The cast needs both enums to keep the same numbering; for a nonzero byte nav keeps its
    // default.
    if (key.byte == 0) key.nav = static_cast<Nav>(read.nav);
    return key;
}

bool keyWaiting() { return ::keyWaiting(0); }

Line editLine(std::string_view initial, int maxLength) {
    // A limit of 0 or less becomes 1, and 300 becomes 255.
    uint8_t most = static_cast<uint8_t>(maxLength < 1 ? 1 : maxLength > 255 ? 255 : maxLength);
    Text edited = ::editLine(Text(initial), most);
    Line line;
    line.length = edited.length();
    // Exactly length bytes are copied and no terminator is added, so readers go by length.
    std::memcpy(line.chars, edited.chars(), static_cast<std::size_t>(line.length));
    return line;
}

int menu(std::span<const MenuItem> items, MenuColours colours) {
    MenuSpec spec;
    std::size_t n = items.size() < 25 ? items.size() : 25;
    spec.count = static_cast<int16_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        spec.items[i + 1].text = Text(items[i].text);
        char hot = items[i].hotkey;
        // Lower-case ASCII hotkeys are raised by subtracting 32, so 'q' (113) becomes 'Q' (81);
        // other characters pass unchanged.
        spec.items[i + 1].hotkey = hot >= 'a' && hot <= 'z' ? static_cast<char>(hot - 32) : hot;
    }
    spec.bracketColour = static_cast<uint16_t>(colours.bracket);
    spec.textColour = static_cast<uint16_t>(colours.text);
    spec.barColour = static_cast<uint16_t>(colours.bar);
    int chosen = menuSelect(spec);
    // A result below 1 also returns 0, so callers cannot tell it from the first item.
    return chosen >= 1 ? chosen - 1 : 0;
}

void statusText(std::string_view text) {
    // Stored first, because showStatusText takes no argument.
    doorConfig.statusMessage = Text(text);
    showStatusText();
}

}  // namespace orvo
