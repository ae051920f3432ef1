// Pipe colour codes over any text, with a caller on the line: nothing may
// crash, the cursor stays inside the window, and a text without a bar reaches
// the caller byte for byte.
#include "door/door_state.h"
#include "fuzz/fuzz_support.h"
#include "term/pipe_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FakePlatform fake;
    freshProgramState();
    startSession(false);
    // The first byte picks writeCodes or writeLineCodes; the rest is written
    // in texts of up to 255 characters.
    bool lineCall = in.byte() & 1;
    std::string all = in.rest();
    bool hasBar = all.find('|') != std::string::npos;
    std::string expected;
    std::size_t at = 0;
    do {
        std::string piece = all.substr(at, 255);
        at += piece.size();
        if (lineCall)
            writeLineCodes(textOf(piece));
        else
            writeCodes(textOf(piece));
        requireCursorInWindow("writeCodes");
        expected += piece;
        if (lineCall) expected += "\r\n";
    } while (at < all.size());
    if (!hasBar && fake.sent != expected) fuzzFailure("a text without a bar did not reach the caller unchanged");
    return 0;
}
