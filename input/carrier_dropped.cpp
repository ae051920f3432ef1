#include "input/carrier_dropped.h"

#include "door/local_messages.h"
#include "sysop/console.h"
#include "platform/program_exit.h"
#include "door/multitasker.h"

[[noreturn]] void carrierDropped() {
    // On a line of its own, the window's bottom row, cleared: not over the
    // art's frame or inside the line editor's field.
    console.gotoXY(1, console.winBottom - console.winTop + 1);
    console.textAttr = 0x07;
    console.clrEol();
    localMessage("|03c|11arrier |03d|11ropped, |03r|11eturning |03t|11o |03b|11bs |08...");
    giveTimeSlice(0);
    haltProgram(10, "carrier lost");
}
