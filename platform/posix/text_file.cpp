#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/posix/descriptor.h"

namespace platform {

std::string readText(const std::string& path) {
    Descriptor file = openPlainFile(kReading, path, O_RDONLY);
    std::string text;
    char buffer[16384];
    while (const std::size_t n = readSome(file.get(), buffer, sizeof buffer, path)) text.append(buffer, n);
    file.close(kReading, path);
    return text;
}

std::vector<std::string> readLines(const std::string& path) { return splitLines(readText(path)); }

void writeLinesAtomically(const std::string& path, const std::vector<std::string>& lines) {
    // The rename would take the name from whatever bears it; only a file
    // written as text is the file's earlier self.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw notPlainFile(kWriting, st.st_mode, path);
    AtomicFile file(path, AtomicFile::Expected::Replacing);
    const std::string text = joinWithCrLf(lines);
    file.write(text.data(), text.size());
    // On the device before it takes the name, so that a crash leaves the old
    // file or the new one whole, never an empty one.
    file.sync();
    file.commitReplacing();
}

void createEmptyFile(const std::string& path) {
    Descriptor file = openPlainFile(kCreatingFile, path, O_WRONLY | O_CREAT);
    file.close(kCreatingFile, path);
}

bool textFileCanHold(const std::string&) { return true; }

bool plainFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void appendText(const std::string& path, const std::string& text) {
    // Whoever could put a link under the name would have the text appended
    // to a file of their choosing, the user's shell start-up file for one.
    Descriptor file = openPlainFile(kWriting, path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW);
    writeAll(file.get(), text.data(), text.size(), path);
    file.close(kWriting, path);
}

}  // namespace platform
