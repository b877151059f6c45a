#include "platform/text_file.h"

#include <windows.h>

#include "platform/atomic_file.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_file.h"

// The files are read and written as bytes, never through the C runtime's
// text mode, which would turn each CR LF written into CR CR LF.

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::string readText(const std::string& path) {
    FileHandle file(openOrFail(kReading, path, GENERIC_READ, kShareAll, OPEN_EXISTING));
    const std::string text = readAll(file.get(), path);
    file.close(kReading, path);
    return utf8FromAnsi(text);
}

std::vector<std::string> readLines(const std::string& path) { return splitLines(readText(path)); }

void writeLinesAtomically(const std::string& path, const std::vector<std::string>& lines) {
    // A selection file must give back the very folders written to it.
    const std::string text = ansiFromUtf8(joinWithCrLf(lines), Unwritable::Fail, path);
    AtomicFile file(path, AtomicFile::Expected::Replacing);
    file.write(text.data(), text.size());
    // On the disk before it takes the name, so that a crash leaves the old
    // file or the new one whole, never an empty one.
    file.sync();
    file.commitReplacing();
}

void createEmptyFile(const std::string& path) {
    FileHandle file(openOrFail(kCreatingFile, path, GENERIC_WRITE, kShareAll, OPEN_ALWAYS));
    file.close(kCreatingFile, path);
}

bool textFileCanHold(const std::string& line) { return ansiCanHold(line); }

bool plainFileExists(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

void appendText(const std::string& path, const std::string& utf8) {
    // The log is read by people: a name the code page lacks is written in
    // its nearest form rather than not at all.
    const std::string text = ansiFromUtf8(utf8, Unwritable::Approximate, path);
    FileHandle file(openOrFail(kWriting, path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS));
    writeAll(file.get(), text.data(), text.size(), path);
    file.close(kWriting, path);
}

}  // namespace platform
