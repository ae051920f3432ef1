#include "platform/descriptors.h"

#include <fcntl.h>

bool descriptorIsOpen(int32_t fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }
