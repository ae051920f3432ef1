/*
 * Waits for a text on the watcher's screen in turns: it searches the rows, checks the clock, then
 * pumps briefly, so the last pump still gets a search.
 */
#include "tests/harness/watched_call.h"

#include <chrono>

namespace e2e {

bool watcherShows(WatcherProcess& w, DoorProcess& door, Screens& sc, const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        for (int r = 1; r <= w.screen().rows(); ++r)
            if (w.screen().rowText(r).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        w.pump(20);
        door.pump(10);
        sc.update(door);
    }
}

}  // namespace e2e
