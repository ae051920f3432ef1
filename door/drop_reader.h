// One open drop file, read line by line: the reader every drop-file kind
// shares. Every read goes through the I/O check; a line read after the end of
// the file is empty. Texts are taken as boardText takes them (printable
// only, UTF-8 as CP437 where it has a form), numbers without the blanks
// around them.
#pragma once

#include "door/drop_text.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/file_access.h"
#include "support/strings.h"

class DropReader {
public:
    explicit DropReader(const Text& name) {
        file_.assign(name);
        resetWithRetry(file_);
    }
    explicit DropReader(const PathText& name) {
        file_.assign(name.chars(), name.len);
        resetWithRetry(file_);
    }

    Text line(int capacity = 255) {
        Text t;
        ioCheck(file_.readLine(t, capacity), file_.name());
        ++lineNumber_;
        return t;
    }
    // A line of text, as the door keeps it.
    Text textLine() { return boardText(line()); }
    void skip(int lines = 1) {
        for (int i = 0; i < lines; ++i) line();
    }
    // Skips up to `lines` lines while the file lasts.
    void skipWhileAny(int lines) {
        for (int i = 0; i < lines && !atEnd(); ++i) line();
    }
    template <int N>
    void text(ShortString<N>& field) {
        field = textLine();
    }
    int32_t number() { return textToNumber(withoutBlanks(line())); }
    // The fourth character of the line as a one-digit number: COM1 and COM1:
    // give 1; a shorter line or another character gives 0.
    uint8_t portDigit() {
        Text t = line();
        if (t.length() < 4 || t.at(4) < '0' || t.at(4) > '9') return 0;
        return static_cast<uint8_t>(t.at(4) - '0');
    }
    bool atEnd() {
        bool end = false;
        ioCheck(file_.eof(end), file_.name());
        return end;
    }
    void close() { ioCheck(file_.close(), file_.name()); }

    // The number of the line read last (1 for the first).
    int lineNumber() const { return lineNumber_; }
    const char* name() const { return file_.name(); }

private:
    TextFile file_;
    int lineNumber_ = 0;
};
