// Message entry on the main screen.
#pragma once

// Up to five lines and the confirmation; on "Y" the posting is stored with
// the bulletin file (storePosting) before the main screen shows it.
// Returns whether a posting was stored.
bool enterMessage();
