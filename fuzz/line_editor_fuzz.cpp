// The line editor fed any keys. Input: a flag byte (bit 0: keys from the
// caller, else from the sysop's keyboard), the field length, the length of
// the initial text, the initial text, then the keys; an Enter ends them (then,
// should the editor still wait, the way out: Enter on the sysop's keyboard).
// The editor returns, the text returned fits the field unless it is the
// initial text (ESC), and the cursor stays inside the window.

#include "fuzz/fuzz_support.h"
#include "sysop/console.h"
#include "platform/program_exit.h"
#include "widgets/line_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FakePlatform fake;
    limitIdleWaits(fake);
    bool fromCaller = startWidgetSession(in);
    uint8_t maxLength = in.byte();
    Text initial = textOf(in.take(in.byte()));
    feedKeys(fake, in.rest() + "\r", fromCaller);
    queueWayOut(fake, "\r");
    Text result;
    if (runToTheEnd([&] { result = editLine(initial, maxLength); }, "the line editor did not end on Enter") &&
        result.len > maxLength && !(result == initial))
        fuzzFailure("the edited text is longer than its field");
    requireCursorInWindow("editLine");
    return 0;
}
