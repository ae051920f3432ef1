#include "input/terminal_kind.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The rest of name after prefix (without regard to letter case), or nullptr
// when name does not start with it.
const char* after(const char* name, const char* prefix) {
    for (; *prefix; ++name, ++prefix)
        if (lower(*name) != *prefix) return nullptr;
    return name;
}

// Names that begin so are VT terminals ("xterm-256color", "screen.xterm",
// "vt220", "tmux-256color", "putty-256color", ...).
constexpr const char* vtFamilies[] = {
    "xterm", "vt1",  "vt2",     "vt3",   "vt4",       "vt5",   "screen", "tmux",  "linux",   "putty",
    "rxvt",  "konsole", "gnome", "alacritty", "kitty", "foot", "iterm",  "wezterm", "vte",   "eterm",
    "mlterm", "dtterm", "contour", "ms-terminal", "cygwin",
};

}  // namespace

bool vtTerminalType(const char* name) {
    if (name == nullptr) return false;
    for (const char* family : vtFamilies)
        if (after(name, family)) return true;
    // The suckless terminal: "st" alone or "st-" with its variant.
    const char* rest = after(name, "st");
    return rest && (*rest == '\0' || *rest == '-');
}
