// The bulletin file: seven sections of CR LF lines, written whole or not at all.
#include "app/bulletin_file.h"

#include "platform/program_exit.h"
#include "support/strings.h"

namespace {

constexpr int bulletinWidth = 79;

void writeChecked(TextFile& file, const Text& line) { ioCheck(file.writeLine(line), file.name()); }

void writeNonEmpty(TextFile& file, const Text (&lines)[artPartLines]) {
    for (const Text& line : lines)
        if (!line.empty()) writeChecked(file, line);
}

}  // namespace

void writeBulletinLines(TextFile& file, const MessageRecord& r) {
    writeNonEmpty(file, r.topLines);
    writeChecked(file, Text());
    writeChecked(file, "\x1b[0;1m" + centerText(r.messageLines[0], bulletinWidth));
    for (int i = 1; i < postingLines; ++i) writeChecked(file, centerText(r.messageLines[i], bulletinWidth));
    writeChecked(file, Text());
    writeChecked(file, repeatChar(' ', 15) + "\x1b[0;34mPosted by: \x1b[0;1m" + r.author);
    writeNonEmpty(file, r.bottomLines);
}

void BulletinReplacement::begin(const MessageRecord& record) {
    file_.assign(record.bulletinPath);
    ioCheck(file_.rewriteReplacing(), file_.name());
    writeBulletinLines(file_, record);
    ioCheck(file_.sync(), file_.name());
}
