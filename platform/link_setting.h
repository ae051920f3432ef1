// The link setting of a driver port, read from the environment:
//   stdio         the door's standard input (read) and output (write)
//   fd:<n>        an inherited descriptor, a socket or terminal ("/H<n>")
//   device:<path> a serial device, driven through termios and modem lines
//   listen:<port> one TCP caller accepted on 127.0.0.1:<port>
// ORVO_LINK<n> for COM port n, else ORVO_LINK for every port, else stdio.
// ORVO_TELNET<n> / ORVO_TELNET (0 or 1) mark a link as telnet; a listener is
// telnet unless told otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

struct LinkSetting {
    enum class Kind : uint8_t { stdio, descriptor, device, listener };
    Kind kind = Kind::stdio;
    int fd = -1;                // descriptor
    uint16_t tcpPort = 0;       // listener
    char path[256] = {};        // device
    bool telnet = false;
    // Where the setting came from, as the sysop wrote it ("ORVO_LINK1=device:/dev/ttyS9",
    // "/H7", the default); and, when it cannot be read, why (the variable named).
    char origin[300] = {};
    char problem[360] = {};
};

// Reads a link setting ("stdio", "fd:<n>", "device:<path>", "listen:<port>").
// Returns false when the text is none of them.
bool parseLinkSetting(const char* text, LinkSetting& out);

// The setting of a driver port (0 for the first) from the environment.
// Returns false when the variable holds no valid setting; its origin and
// problem are filled in either way.
bool linkSettingFromEnvironment(uint16_t port, LinkSetting& out);
// Whether the environment puts every port's link off standard input/output:
// ORVO_LINK names another link and no ORVO_LINK<n> is set. (Read before the
// port is known, to place the sysop's view.)
bool environmentKeepsLinkOffStdio();
// The telnet switch of a driver port; byDefault when none is set. Returns
// false when the variable is neither 0 nor 1 (and names it in problem, when
// given, of problemRoom bytes).
bool telnetFromEnvironment(uint16_t port, bool byDefault, bool& telnet, char* problem = nullptr,
                           std::size_t problemRoom = 0);
