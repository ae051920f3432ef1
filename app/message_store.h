// The message store record and setup mode.
#pragma once

#include <cstdint>

#include "orvo/short_string.h"

using orvo::Text;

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
    // Carried unchanged, except while a posting is stored: then it holds
    // bulletinBehindMark until the bulletin is in place (see store_file.h).
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(MessageRecord) == 4353, "the store's record is 4353 bytes");

constexpr const char* messageStoreName = "orvo.dat";

// The reserved byte's value while the bulletin may not yet show the record's
// posting: a door killed in between leaves it, and the next door makes the
// bulletin from the record again.
constexpr uint8_t bulletinBehindMark = 0xA5;

// Sets the bytes behind every text of the record to 0, as setup writes them,
// so no earlier text stays in the file.
void clearUnusedBytes(MessageRecord& record);

// The session's one record, all zero at start.
extern MessageRecord messageRecord;

[[noreturn]] void runSetup();
