#include "orvo/files.h"

#include <cstring>

#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "support/short_string.h"

namespace orvo {

constexpr bool sameNumber(FileError kit, RuntimeErrorCode own) { return static_cast<int>(kit) == static_cast<int>(own); }
static_assert(sameNumber(errorFileNotFound, rtFileNotFound) && sameNumber(errorPathNotFound, rtPathNotFound) &&
                  sameNumber(errorTooManyOpenFiles, rtTooManyOpenFiles) &&
                  sameNumber(errorAccessDenied, rtAccessDenied) && sameNumber(errorRead, rtDiskReadError) &&
                  sameNumber(errorWrite, rtDiskWriteError),
              "the kit's file errors are the run-time error numbers");

namespace {

// A name as the file calls take it: NUL-terminated, at most 255 bytes.
struct CName {
    char text[256];
    explicit CName(std::string_view name) {
        std::size_t n = name.size() < sizeof text - 1 ? name.size() : sizeof text - 1;
        std::memcpy(text, name.data(), n);
        text[n] = 0;
    }
};

// The files' own parts come from a few slots in static storage, so a door
// opening and closing files as it runs allocates nothing (only the pages of
// the slots it uses are ever touched); more files open at once than there
// are slots come from the heap.
template <class T, int slots>
class Slots {
public:
    void* take(std::size_t size) {
        if (size == sizeof(T))
            for (int i = 0; i < slots; ++i)
                if (!used_[i]) {
                    used_[i] = true;
                    return storage_[i];
                }
        return ::operator new(size);
    }
    void give(void* p) {
        for (int i = 0; i < slots; ++i)
            if (p == storage_[i]) {
                used_[i] = false;
                return;
            }
        ::operator delete(p);
    }

private:
    alignas(T) unsigned char storage_[slots][sizeof(T)];
    bool used_[slots] = {};
};

// A file's part made and dropped in the slots of its kind.
template <class Part>
struct InSlots {
    static void* operator new(std::size_t size) { return kept().take(size); }
    static void operator delete(void* p) { kept().give(p); }
    static Slots<Part, 4>& kept() {
        static Slots<Part, 4> slots;
        return slots;
    }
};

}  // namespace

struct SharedRecords::File : InSlots<SharedRecords::File> {
    RecordFile records;
};

SharedRecords::SharedRecords() : file_(new File) {}
SharedRecords::~SharedRecords() = default;

int SharedRecords::open(std::string_view name, std::size_t recordSize) {
    file_->records.assign(Text(name), recordSize);
    return file_->records.openOrCreate();
}

int SharedRecords::openExisting(std::string_view name, std::size_t recordSize) {
    file_->records.assign(Text(name), recordSize);
    return file_->records.reset();
}

int SharedRecords::create(std::string_view name, std::size_t recordSize) {
    file_->records.assign(Text(name), recordSize);
    return file_->records.rewrite();
}

bool SharedRecords::notAFile() const { return file_->records.notAFile(); }
bool SharedRecords::heldByAnother() const { return file_->records.heldByAnother(); }

int SharedRecords::count(long& records) { return file_->records.recordCount(records); }

int SharedRecords::read(long index, void* record) {
    if (int err = file_->records.seek(index)) return err;
    return file_->records.readRecord(record);
}

int SharedRecords::write(long index, const void* record) {
    if (int err = file_->records.seek(index)) return err;
    return file_->records.writeRecord(record);
}

int SharedRecords::lock() { return file_->records.lockRecords(); }
int SharedRecords::unlock() { return file_->records.unlockRecords(); }
int SharedRecords::flush() { return file_->records.flush(); }
bool SharedRecords::isOpen() const { return file_->records.isOpen(); }
int SharedRecords::close() { return file_->records.isOpen() ? file_->records.close() : 0; }

struct TextFile::File : InSlots<TextFile::File> {
    ::TextFile text;
};

TextFile::TextFile() : file_(new File) {}
TextFile::~TextFile() = default;

int TextFile::openForReading(std::string_view name) {
    file_->text.assign(Text(name));
    return file_->text.reset();
}
int TextFile::readLine(Text& line) { return file_->text.readLine(line, 255); }
int TextFile::createReplacing(std::string_view name) {
    file_->text.assign(Text(name));
    return file_->text.rewriteReplacing();
}
int TextFile::write(std::string_view bytes) { return file_->text.write(bytes.data(), bytes.size()); }
int TextFile::writeLine(std::string_view line) { return file_->text.writeLine(Text(line)); }
int TextFile::sync() { return file_->text.sync(); }
int TextFile::close() { return file_->text.isOpen() ? file_->text.close() : 0; }
bool TextFile::notAFile() const { return file_->text.notAFile(); }
const char* TextFile::name() const { return file_->text.name(); }
int TextFile::removeUnfinished(std::string_view name, bool countOnly) {
    return ::TextFile::removeUnfinishedReplacements(Text(name), countOnly);
}

int replaceFile(std::string_view name, std::string_view contents) {
    TextFile file;
    if (int err = file.createReplacing(name)) return err;
    if (int err = file.write(contents)) return err;  // the destructor removes the new file
    return file.close();
}

void checkFile(int result, std::string_view name) {
    if (result != 0) fileError(result, name);
}

void fileError(int result, std::string_view what) {
    static CName shown("");
    shown = CName(what);
    runtimeError(result, shown.text);
}

void notAFileError(std::string_view name) {
    static CName shown("");
    shown = CName(name);
    ::notAFileError(shown.text);
}

// Presence only: a file that is there but cannot be opened now (no
// permission, another program's lock) is the error of the open that needs it.
bool fileExists(std::string_view name) { return ::fileExistsBySearch(Text(name)); }
void refuseSpecialFile(std::string_view name) { ::refuseSpecialFile(Text(name)); }

}  // namespace orvo
