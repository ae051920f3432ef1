// The door kit: everything a door needs, one include.
#pragma once

#include "orvo/caller.h"
#include "orvo/door.h"
#include "orvo/files.h"
#include "orvo/input.h"
#include "orvo/log.h"
#include "orvo/output.h"
