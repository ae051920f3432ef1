// The ANSI file display over any file. The first byte says how many key
// bytes follow for the More prompts and whether they come from the caller or
// the sysop's keyboard; the rest is the file. Should a More prompt still wait
// when those keys are used up, the way out answers it with N on the sysop's
// keyboard. The display ends, and the cursor stays inside the window however
// it ends.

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
    queueWayOut(fake, "N");
    runToTheEnd([] { showAnsiFile("FUZZ.ANS"); }, "the display did not end at a More prompt answered N");
    requireCursorInWindow("showAnsiFile");
    return 0;
}
