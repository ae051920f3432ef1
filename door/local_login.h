// The local login, in place of a drop file.
#pragma once

void localLogin();
