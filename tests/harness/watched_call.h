// A watcher on a running door: waits that pump both processes and the
// caller's screens until the watcher's screen shows a text.
#pragma once

#include <string>

#include "tests/harness/board_session.h"
#include "tests/harness/watcher_process.h"

namespace e2e {

// Pumps the watcher, the door and the caller's screens until some row of
// the watcher's screen holds text, or waitMs pass; returns whether it came.
bool watcherShows(WatcherProcess& w, DoorProcess& door, Screens& sc, const std::string& text);

}  // namespace e2e
