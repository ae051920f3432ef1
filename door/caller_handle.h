// The caller's link as a descriptor the board passed on: from "/H<fd>" or
// from a DOOR32.SYS comm handle.
#pragma once

#include "support/short_string.h"

// Makes descriptor fd the caller's link, over the link settings of the
// environment. The only place the door hands the link a descriptor.
void takeCallerHandle(int fd);

// A comm handle named by a drop file: an open descriptor becomes the
// caller's link (unless "/H" already gave one); any other number stops the
// door with a message naming the handle and the file, and exit code 5.
void takeDropFileHandle(int32_t fd, const Text& fileName);
