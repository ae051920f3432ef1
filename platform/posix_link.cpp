#include "platform/link_driver.h"

#include <cstdio>
#include <cstdlib>

LinkDriver& linkDriver() {
    std::fprintf(stderr, "orvo: the link driver is not built yet\n");
    std::abort();
}
