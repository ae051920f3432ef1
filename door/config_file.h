// The door configuration file.
#pragma once

void loadDoorConfig();
