// Session start-up and the exit handler.
#pragma once

// Installs the door's exit handler (doorExit) and gives the door state its
// defaults (initDoorSettings): the first step of every door run.
void initDoor();
void startDoor();
void openFossil();
void doorExit();
