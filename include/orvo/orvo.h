// The door kit: everything a door needs, one include.
#pragma once

#include "orvo/caller.h"
#include "orvo/door.h"
#include "orvo/files.h"
#include "orvo/input.h"
#include "orvo/local.h"
#include "orvo/log.h"
#include "orvo/output.h"
#include "orvo/short_string.h"
#include "orvo/text_tools.h"
