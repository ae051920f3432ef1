// Program entry: the message door on the kit, which answers --version,
// --help and --attach, installs the Linux platform and brings every end
// back here as the exit code.
#include "app/driver.h"
#include "orvo/door.h"

int main(int argc, char** argv) { return orvo::runDoor(argc, argv, messageDoorInfo(), messageDoorBody); }
