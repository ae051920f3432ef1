#include "platform/files.h"

#include <cstdio>
#include <cstdlib>

uint8_t fileMode = accessReadWrite | shareCompat;

[[noreturn]] static void notBuilt(const char* what) { std::fprintf(stderr, "orvo: %s is not built yet\n", what); std::abort(); }

bool resolveDosPath(const char*, std::size_t, char*, std::size_t) { notBuilt("resolveDosPath"); }
int getFileAttributes(const Text&, uint8_t&) { notBuilt("getFileAttributes"); }
TextFile::~TextFile() {}
void TextFile::assign(const Text&) { notBuilt("TextFile"); }
int TextFile::reset(uint8_t) { notBuilt("TextFile"); }
int TextFile::rewrite() { notBuilt("TextFile"); }
int TextFile::readLine(Text&, int) { notBuilt("TextFile"); }
int TextFile::eof(bool&) { notBuilt("TextFile"); }
int TextFile::write(const char*, std::size_t) { notBuilt("TextFile"); }
int TextFile::writeLine(const Text&) { notBuilt("TextFile"); }
int TextFile::writeLine() { notBuilt("TextFile"); }
int TextFile::close() { notBuilt("TextFile"); }
int TextFile::fill() { notBuilt("TextFile"); }
int TextFile::flushOut() { notBuilt("TextFile"); }
RecordFile::~RecordFile() {}
void RecordFile::assign(const Text&, std::size_t) { notBuilt("RecordFile"); }
int RecordFile::reset() { notBuilt("RecordFile"); }
int RecordFile::rewrite() { notBuilt("RecordFile"); }
int RecordFile::seek(long) { notBuilt("RecordFile"); }
int RecordFile::readRecord(void*) { notBuilt("RecordFile"); }
int RecordFile::writeRecord(const void*) { notBuilt("RecordFile"); }
int RecordFile::blockRead(void*, std::size_t, std::size_t&) { notBuilt("RecordFile"); }
int RecordFile::eof(bool&) { notBuilt("RecordFile"); }
int RecordFile::close() { notBuilt("RecordFile"); }
