// ANSI screen files, shown page by page with a More prompt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/short_string.h"

// The size of the file's block reads. The display once read 4096 bytes at a time;
// each read was an end-of-file test, a shared lock, the read and the
// unlock, which at 4096 bytes took 0.57 ms of every MiB (a third of a plain
// copy's whole time over a socket), at 64 KiB 0.07 ms; the end of the file
// is now the read that brings nothing. The bytes shown and their order are
// the same for any size.
constexpr std::size_t ansiFileBlockSize = 64 * 1024;

void showAnsiFile(const Text& name);

// How the More prompt waits for the caller's answer: a function that returns
// the next key's byte, installed once by the session (the keys are read one
// room up). With none installed the prompt waits for nothing and the display
// goes on.
using MorePromptKeyReader = uint8_t (*)();
void setMorePromptKeyReader(MorePromptKeyReader reader);
