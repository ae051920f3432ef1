// Message entry and the bulletin file.
#pragma once

void enterMessage();
void writeBulletin();
