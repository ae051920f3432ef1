// The lightbar menu fed any keys. Input: a flag byte (bit 0: keys from the
// caller), the start column and row, the item count, the three colours, then
// per item its hotkey, its text length and its text; the rest are keys, and
// an Enter ends them (then, should the menu still wait, the way out: Enter on
// the sysop's keyboard). The menu returns, the item returned is one of the
// menu's, and the cursor stays inside the window.

#include "fuzz/fuzz_support.h"
#include "sysop/console.h"
#include "platform/program_exit.h"
#include "widgets/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FakePlatform fake;
    limitIdleWaits(fake);
    bool fromCaller = startWidgetSession(in);
    MenuSpec spec;
    spec.count = static_cast<int16_t>(1 + in.byte() % 25);
    spec.bracketColour = in.byte();
    spec.textColour = in.byte();
    spec.barColour = in.byte();
    for (int i = 1; i <= spec.count; ++i) {
        uint8_t hotkey = in.byte();
        if (hotkey >= 'a' && hotkey <= 'z') hotkey = static_cast<uint8_t>(hotkey - 'a' + 'A');
        spec.items[i].hotkey = static_cast<char>(hotkey);
        spec.items[i].text = textOf(in.take(in.byte() % 64));
    }
    feedKeys(fake, in.rest() + "\r", fromCaller);
    queueWayOut(fake, "\r");
    int16_t chosen = 1;
    if (runToTheEnd([&] { chosen = menuSelect(spec); }, "the menu did not end on Enter") &&
        (chosen < 1 || chosen > spec.count))
        fuzzFailure("the menu returned no item of its own");
    requireCursorInWindow("menuSelect");
    return 0;
}
