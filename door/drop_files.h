// The board's drop files: VIVID<node>.SYS, DORINFO<node>.DEF, DOOR.SYS.
#pragma once

void readDropFile(int kind);
