#include "support/multitasker.h"

#include "platform/platform.h"

MultitaskerKind multitaskerKind = plainDos;

namespace {

// One software interrupt with AX (and CX, DX) set; returns AL afterwards.
uint8_t probe(uint8_t vector, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    platform().interrupt(vector, r);
    return r.al();
}

bool desqviewAnswers() {
    // The DOS set-date call with "DE" "SQ" as an impossible date: only
    // DESQview takes it, every plain DOS refuses it with AL = FFh.
    return probe(0x21, 0x2B01, 0x4445, 0x5351) != 0xFF;
}

bool doubleDosAnswers() { return probe(0x21, 0xE400) != 0x00; }

bool windowsEnhancedAnswers() {
    // AL 00h or 80h: no Windows, or Windows in standard or real mode.
    uint8_t al = probe(0x2F, 0x1600);
    return al != 0x00 && al != 0x80;
}

bool os2Answers() {
    // The DOS box of OS/2 reports major version 10 (1.x) or 20 (2.x).
    uint8_t major = probe(0x21, 0x3001);
    return major == 10 || major == 20;
}

bool ipxShellAnswers() { return probe(0x2F, 0x7A00) == 0xFF; }

}  // namespace

void detectMultitasker() {
    // The order decides when several would answer.
    if (desqviewAnswers()) multitaskerKind = desqview;
    else if (doubleDosAnswers()) multitaskerKind = doubleDos;
    else if (windowsEnhancedAnswers()) multitaskerKind = windows;
    else if (os2Answers()) multitaskerKind = os2;
    else if (ipxShellAnswers()) multitaskerKind = ipxNetwork;
    else multitaskerKind = plainDos;
}

void giveTimeSlice() {
    Regs r;
    switch (multitaskerKind) {
    case plainDos:  // the DOS idle interrupt; on Linux the platform waits here
        platform().interrupt(0x28, r);
        break;
    case doubleDos:
        r.ax = 0xEE01;
        platform().interrupt(0x21, r);
        break;
    case desqview:
        r.ax = 0x1000;
        platform().interrupt(0x15, r);
        break;
    case windows:
    case os2:
        r.ax = 0x1680;
        platform().interrupt(0x2F, r);
        break;
    case ipxNetwork:
        r.bx = 0x000A;
        platform().interrupt(0x7A, r);
        break;
    default:  // not a known kind: no call
        break;
    }
}
