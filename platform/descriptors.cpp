#include "platform/descriptors.h"

#include <fcntl.h>

namespace {

constexpr int noted = 1024;  // descriptors above are taken as the board's when open
bool startNoted = false;
bool openAtStart[noted];

bool openNow(int32_t fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

}  // namespace

void noteInheritedDescriptors() {
    for (int fd = 0; fd < noted; ++fd) openAtStart[fd] = openNow(fd);
    startNoted = true;
}

bool descriptorIsOpen(int32_t fd) {
    if (!openNow(fd)) return false;
    return !startNoted || fd >= noted || openAtStart[fd];
}
