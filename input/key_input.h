// Key input from both ends, with the supervising wait.
#pragma once

#include <cstdint>

uint8_t readKey();
bool keyWaiting();
bool carrierLost();
