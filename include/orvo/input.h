// Input from both ends: the caller's keys and the sysop's, with the call
// supervised while the door waits (carrier, time limit, inactivity, the
// sysop's Alt keys and chat are handled inside and never reach the door).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvo {

// What a key means for moving around, whichever terminal sent it (arrows,
// Home, End, Delete as VT, ANSI-BBS or PC keys).
enum class Nav : uint8_t { none, up, down, left, right, home, end, del };

struct Key {
    uint8_t byte = 0;     // the character (CP437), 0 for a navigation key
    Nav nav = Nav::none;
};

constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyEscape = 27;

// Waits for the next key of either end.
Key readKey();
// Whether a key waits (never blocks).
bool keyWaiting();

// A line of text as the editor gives it (CP437, at most 255 bytes).
struct Line {
    char chars[256] = {};
    int length = 0;
    std::string_view view() const { return {chars, static_cast<std::size_t>(length)}; }
};

// The one-line editor at the cursor: up to maxLength characters (1-255),
// starting with `initial`; Enter ends it.
Line editLine(std::string_view initial, int maxLength);

// The lightbar menu at the cursor, one item a row: Up and Down move the
// bar, Enter or an item's hot key (either case) chooses. Returns the index
// (0-based) of the item chosen.
struct MenuItem {
    std::string_view text;
    char hotkey = 0;  // upper case
};
struct MenuColours {
    int bracket = 1;
    int text = 15;
    int bar = 4;
};
int menu(std::span<const MenuItem> items, MenuColours colours = {});

// The text on the sysop's status bar.
void statusText(std::string_view text);

}  // namespace orvo
