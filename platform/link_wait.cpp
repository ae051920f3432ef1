#include "platform/link_wait.h"

#include "platform/terminal_modes.h"

namespace {

class AloneWaits final : public LinkWaits {
public:
    void waitForLink(LinkWait& wait) override {
        pollfd fds[LinkWait::maxDescriptors + 1];
        int n = 0;
        for (int i = 0; i < wait.count; ++i) {
            wait.fds[i].revents = 0;
            fds[n++] = wait.fds[i];
        }
        // A signal that comes just before the poll still ends it: its
        // handler writes to the wake pipe.
        const int wake = signalWakeDescriptor();
        if (wake >= 0) fds[n++] = pollfd{wake, POLLIN, 0};
        if (poll(fds, static_cast<nfds_t>(n), wait.timeoutMs) <= 0) return;
        if (wake >= 0 && (fds[n - 1].revents & POLLIN)) drainSignalWakes();
        for (int i = 0; i < wait.count; ++i) wait.fds[i].revents = fds[i].revents;
    }
};

AloneWaits aloneWaits;

}  // namespace

LinkWaits& linkAloneWaits() { return aloneWaits; }
