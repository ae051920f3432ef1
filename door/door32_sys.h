// DOOR32.SYS, the drop file of today's boards: eleven lines, the caller's
// link named by a comm type and an inherited handle.
#pragma once

#include <cstdint>

class DropReader;

// DOOR32.SYS comm types (line 1).
enum Door32CommType : int32_t {
    door32Local = 0,
    door32Serial = 1,
    door32Telnet = 2,
};

// Reads the eleven lines into callerInfo. A serial or telnet comm type
// returns true with the comm handle in `handle`, for the caller's link; any
// other comm type makes the session local and returns false.
bool readDoor32Sys(DropReader& in, int32_t& handle);
