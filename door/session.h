// Session start-up and the exit handler.
#pragma once

void startDoor();
void openFossil();
void doorExit();
