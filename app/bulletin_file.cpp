// The bulletin file: seven sections of CR LF lines, written whole or not at all.
#include "app/bulletin_file.h"

#include "orvo/text_tools.h"

namespace {

constexpr int bulletinWidth = 79;

void writeChecked(orvo::TextFile& file, const Text& line) { orvo::checkFile(file.writeLine(line.view()), file.name()); }

// Skips empty lines instead of writing them blank, so an art part adds between none and five
// lines.
void writeNonEmpty(orvo::TextFile& file, const Text (&lines)[artPartLines]) {
    for (const Text& line : lines)
        if (!line.empty()) writeChecked(file, line);
}

}  // namespace

void writeBulletinLines(orvo::TextFile& file, const MessageRecord& r) {
    writeNonEmpty(file, r.topLines);
    // Goes straight to writeChecked, since writeNonEmpty would drop an empty line and lose this
    // gap.
    writeChecked(file, Text());
    // The colour sequence is put on after centring, so its bytes take no part in the 79-column
    // width.
    writeChecked(file, "\x1b[0;1m" + orvo::centerText(r.messageLines[0], bulletinWidth));
    for (int i = 1; i < postingLines; ++i) writeChecked(file, orvo::centerText(r.messageLines[i], bulletinWidth));
    writeChecked(file, Text());
    writeChecked(file, orvo::repeatChar(' ', 15) + "\x1b[0;34mPosted by: \x1b[0;1m" + r.author);
    writeNonEmpty(file, r.bottomLines);
}

void BulletinReplacement::begin(const MessageRecord& record) {
    orvo::checkFile(file_.createReplacing(record.bulletinPath.view()), record.bulletinPath.view());
    writeBulletinLines(file_, record);
    // The file stays open in file_ until putInPlace() closes it.
    orvo::checkFile(file_.sync(), file_.name());
}
