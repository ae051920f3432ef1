// The ANSI file display over any file. The first byte says how many key
// bytes follow for the More prompts and whether they come from the caller or
// the sysop's keyboard; the rest is the file. The cursor must stay inside the
// window after the display, however it ends.
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "platform/program_exit.h"
#include "term/ansi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    InScratchFolder here;
    FakePlatform fake;
    limitIdleWaits(fake);
    freshProgramState();
    uint8_t head = in.byte();
    bool fromCaller = head & 0x80;
    startSession(!fromCaller);
    feedKeys(fake, in.take(head & 0x7F), fromCaller);
    writeScratchFile("FUZZ.ANS", in.rest());
    try {
        showAnsiFile("FUZZ.ANS");
    } catch (const ProgramExit&) {
    } catch (const std::runtime_error&) {
        // The fake ran out of keys at a More prompt.
    }
    requireCursorInWindow("showAnsiFile");
    return 0;
}
