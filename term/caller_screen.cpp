/*
 * Defines the one shared caller state, starting with the header's defaults.
 */
#include "term/caller_screen.h"

CallerScreen callerScreen;
