// LinkWaits: where a link waits. A link that has nothing to do but wait (a
// receive with nothing waiting, a full transmit ring, a listener with no
// caller yet, the bounded flush at its close) never polls on its own: it
// names its descriptors and the events it waits for, and the platform's one
// wait sleeps on them together with everything else it serves (the sysop's
// terminal, the watchers, the signals, the deadlines), filling in what each
// of the link's descriptors reported. The link then acts on that itself.
#pragma once

#include <poll.h>

struct LinkWait {
    static constexpr int maxDescriptors = 2;  // the read side and a separate write side
    pollfd fds[maxDescriptors] = {};
    int count = 0;
    int timeoutMs = 0;  // 0: a look that never sleeps

    void add(int fd, short events) {
        if (fd >= 0 && count < maxDescriptors) fds[count++] = pollfd{fd, events, 0};
    }
};

class LinkWaits {
public:
    // Sleeps until one of wait's descriptors reports, a signal comes or
    // wait.timeoutMs passes; each descriptor's revents is set (0 when it
    // reported nothing).
    virtual void waitForLink(LinkWait& wait) = 0;

protected:
    ~LinkWaits() = default;
};

// The wait of a link that runs without a platform around it (the link's
// own tests, a tool): its descriptors and the signal wake pipe alone.
LinkWaits& linkAloneWaits();
