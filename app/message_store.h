// The message store record and setup mode.
#pragma once

#include <cstdint>

#include "support/short_string.h"

// The lines of a posting, and of each of the sysop's two art parts that
// frame it in the bulletin (top.ans, bottom.ans).
constexpr int postingLines = 5;
constexpr int artPartLines = 5;

#pragma pack(push, 1)
struct MessageRecord {
    Text messageLines[postingLines];  // lines 1..5 at index 0..4
    Text author;
    Text topLines[artPartLines];
    Text bottomLines[artPartLines];
    Text bulletinPath;
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(MessageRecord) == 4353, "the store's record is 4353 bytes");

constexpr const char* messageStoreName = "orvo.dat";

// The session's one record, all zero at start.
extern MessageRecord messageRecord;

[[noreturn]] void runSetup();
