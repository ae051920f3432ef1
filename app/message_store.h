// The message store record and setup mode.
#pragma once

#include <cstdint>

#include "support/short_string.h"

#pragma pack(push, 1)
struct MessageRecord {
    Text messageLines[5];  // lines 1..5 at index 0..4
    Text author;
    Text topLines[5];
    Text bottomLines[5];
    Text bulletinPath;
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(MessageRecord) == 4353, "the store's record is 4353 bytes");

constexpr const char* messageStoreName = "orvo.dat";

// The session's one record, all zero at start.
extern MessageRecord messageRecord;

[[noreturn]] void runSetup();
