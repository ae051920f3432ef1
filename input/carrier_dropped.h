// The end of a call whose caller is gone (or takes nothing for too long):
// the local message and exit code 10.
#pragma once

[[noreturn]] void carrierDropped();
