#include "door/multitasker.h"

#include "platform/platform.h"

MultitaskerKind multitaskerKind = plainDos;

namespace {

// The probes in the order they run: the first environment that answers
// decides when several would.
const struct {
    Multitasker probe;
    MultitaskerKind kind;
} probes[] = {
    {Multitasker::desqview, desqview},
    {Multitasker::doubleDos, doubleDos},
    {Multitasker::windowsEnhanced, windows},
    {Multitasker::os2, os2},
    {Multitasker::ipxShell, ipxNetwork},
};

}  // namespace

void detectMultitasker() {
    multitaskerKind = plainDos;
    for (const auto& p : probes) {
        if (platform().multitaskerAnswers(p.probe)) {
            multitaskerKind = p.kind;
            return;
        }
    }
}

// Each known kind gives its time slice away the same way on this platform:
// one idle call, which lasts until the next cause the door has to act on
// (at most the wait's own next moment, maxMs). A kind outside the table
// makes no call.
void giveTimeSlice(uint32_t maxMs) {
    if (multitaskerKind <= plainDos) platform().releaseTimeSlice(maxMs);
}
