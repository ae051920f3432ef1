/*
 * Turns environment text into the link setting of one driver port. linkSettingFromEnvironment
 * looks up the variable, the numbered name before the general one, parses its text into a local
 * copy, then lets the telnet variable override the default that the link kind gave. Only when both
 * steps succeed is that copy stored whole in the caller's struct; on failure just origin and
 * problem have been written there.
 */
#include "platform/link_setting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "support/strings.h"

namespace {

// A decimal number in [0, limit], all of the text.
bool parseNumber(const char* s, long limit, long& out) {
    if (*s == '\0') return false;
    long v = 0;
    for (; *s; ++s) {
        if (!isDigit(static_cast<uint8_t>(*s))) return false;
        v = v * 10 + (*s - '0');
        // Checked after each digit, so v cannot overflow however long the text is: with limit
        // 65535, "65536" stops at 6553 * 10 + 6.
        if (v > limit) return false;
    }
    out = v;
    return true;
}

bool startsWith(const char* s, const char* prefix, const char*& rest) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(s, prefix, n) != 0) return false;
    rest = s + n;
    return true;
}

// ORVO_<name><n> for COM port n, else ORVO_<name>; the name found is left in key.
const char* portVariable(const char* name, unsigned comPort, char (&key)[32]) {
    std::snprintf(key, sizeof key, "ORVO_%s%u", name, comPort);
    if (const char* v = std::getenv(key)) return v;
    // Reached only when the numbered variable is unset; one set to empty text still wins. With
    // neither set, key keeps this general name for the caller's message.
    std::snprintf(key, sizeof key, "ORVO_%s", name);
    return std::getenv(key);
}

// The COM port number (1 for the first port) of a driver port.
unsigned comPortOf(uint16_t port) { return (port + 1u) & 0xFFu; }

}  // namespace

bool parseLinkSetting(const char* text, LinkSetting& out) {
    LinkSetting s;
    const char* rest = nullptr;
    long n = 0;
    if (std::strcmp(text, "stdio") == 0) {
        s.kind = LinkSetting::Kind::stdio;
    } else if (startsWith(text, "fd:", rest) && parseNumber(rest, 65535, n)) {
        s.kind = LinkSetting::Kind::descriptor;
        s.fd = static_cast<int>(n);
    } else if (startsWith(text, "listen:", rest) && parseNumber(rest, 65535, n) && n > 0) {
        s.kind = LinkSetting::Kind::listener;
        s.tcpPort = static_cast<uint16_t>(n);
        s.telnet = true;
    } else if (startsWith(text, "device:", rest) && *rest != '\0' && std::strlen(rest) < sizeof s.path) {
        // At most 255 characters, which leaves room for the terminating null that strcpy adds.
        s.kind = LinkSetting::Kind::device;
        std::strcpy(s.path, rest);
    } else {
        return false;
    }
    out = s;
    return true;
}

bool telnetFromEnvironment(uint16_t port, bool byDefault, bool& telnet, char* problem, std::size_t problemRoom) {
    telnet = byDefault;
    char key[32];
    const char* t = portVariable("TELNET", comPortOf(port), key);
    if (t == nullptr) return true;
    if (std::strcmp(t, "0") == 0) telnet = false;
    else if (std::strcmp(t, "1") == 0) telnet = true;
    else {
        if (problem) std::snprintf(problem, problemRoom, "%s=%.200s: neither 0 nor 1", key, t);
        return false;
    }
    return true;
}

bool environmentKeepsLinkOffStdio() {
    const char* all = std::getenv("ORVO_LINK");
    if (all == nullptr) return false;
    LinkSetting s;
    if (!parseLinkSetting(all, s) || s.kind == LinkSetting::Kind::stdio) return false;
    // fd:0 and fd:1 are standard input and output under another name.
    if (s.kind == LinkSetting::Kind::descriptor && (s.fd == 0 || s.fd == 1)) return false;
    for (char** e = environ; *e; ++e) {
        const char* rest = nullptr;
        // After the prefix, "ORVO_LINK=..." leaves '=' but "ORVO_LINK2=..." leaves '2': one
        // numbered entry is enough to answer false, whatever link it names.
        if (startsWith(*e, "ORVO_LINK", rest) && isDigit(static_cast<uint8_t>(*rest))) return false;
    }
    return true;
}

bool linkSettingFromEnvironment(uint16_t port, LinkSetting& out) {
    LinkSetting s;
    char key[32];
    if (const char* link = portVariable("LINK", comPortOf(port), key)) {
        std::snprintf(out.origin, sizeof out.origin, "%s=%.250s", key, link);
        if (!parseLinkSetting(link, s)) {
            std::snprintf(out.problem, sizeof out.problem,
                          "%s: not a link (stdio, fd:<n>, device:<path> or listen:<port>)", out.origin);
            return false;
        }
    } else {
        std::snprintf(out.origin, sizeof out.origin, "standard input/output (no %s set)", key);
    }
    // The assignment at the end replaces the whole struct, so the origin already written to out is
    // carried into s, or it would be lost.
    std::memcpy(s.origin, out.origin, sizeof s.origin);
    if (!telnetFromEnvironment(port, s.telnet, s.telnet, out.problem, sizeof out.problem)) return false;
    out = s;
    return true;
}
