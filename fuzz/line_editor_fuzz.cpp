// The line editor fed any keys. Input: a flag byte (bit 0: keys from the
// caller, else from the sysop's keyboard), the field length, the length of
// the initial text, the initial text, then the keys; an Enter ends them. The
// text returned fits the field unless it is the initial text (ESC), and the
// cursor stays inside the window.
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"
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
    try {
        Text result = editLine(initial, maxLength);
        if (result.len > maxLength && !(result == initial)) fuzzFailure("the edited text is longer than its field");
    } catch (const ProgramExit&) {
    } catch (const std::runtime_error&) {
        // The keys ran out inside a wait (a chat or the key decoder holding a
        // partial sequence).
    }
    requireCursorInWindow("editLine");
    return 0;
}
