#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor.h"
#include "platform/failure.h"

namespace platform {

namespace {

std::string joinWithCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> readLines(const std::string& path) {
    Descriptor file(openOrFail(path, O_RDONLY));
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure::fromErrno(errno, path);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    file.close(path);
    return splitLines(text);
}

void writeLinesAtomically(const std::string& path, const std::vector<std::string>& lines) {
    const std::string temporary = path + ".new";
    try {
        Descriptor file(openOrFail(temporary, O_WRONLY | O_CREAT | O_TRUNC));
        const std::string text = joinWithCrLf(lines);
        writeAll(file.get(), text.data(), text.size(), temporary);
        if (::fsync(file.get()) != 0) throw Failure::fromErrno(errno, temporary);
        file.close(temporary);
        if (::rename(temporary.c_str(), path.c_str()) != 0) throw Failure::fromErrno(errno, path);
    } catch (const Failure&) {
        ::unlink(temporary.c_str());  // the old file stands; a half-written copy must not linger
        throw;
    }
}

void createEmptyFile(const std::string& path) {
    Descriptor file(openOrFail(path, O_WRONLY | O_CREAT));
    file.close(path);
}

bool plainFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void appendText(const std::string& path, const std::string& text) {
    Descriptor file(openOrFail(path, O_WRONLY | O_CREAT | O_APPEND));
    writeAll(file.get(), text.data(), text.size(), path);
    file.close(path);
}

}  // namespace platform
