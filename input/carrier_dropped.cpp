#include "input/carrier_dropped.h"

#include "door/local_messages.h"
#include "platform/program_exit.h"
#include "door/multitasker.h"

[[noreturn]] void carrierDropped() {
    localMessage("|03c|11arrier |03d|11ropped, |03r|11eturning |03t|11o |03b|11bs |08...\r\n");
    giveTimeSlice(0);
    haltProgram(10, "carrier lost");
}
