#include "platform/win32/text_encoding.h"

#include <windows.h>

#include <climits>

#include "platform/failure.h"

namespace platform {

namespace {

int lengthOf(std::size_t size) {
    // Longer text than an int can count is no name or line this program holds.
    return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

std::wstring wideFrom(UINT codePage, std::string_view text) {
    // The system call takes a length of zero as an error, so empty text is answered before it.
    if (text.empty()) return {};
    const int length = lengthOf(text.size());
    // With an explicit length no terminator is counted or written: "é", two bytes in UTF-8, gives
    // a wide length of 1.
    const int wide = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, result.data(), wide);
    return result;
}

}  // namespace

std::wstring wideFromUtf8(std::string_view text) { return wideFrom(CP_UTF8, text); }

std::string utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = lengthOf(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), bytes, nullptr, nullptr);
    return result;
}

namespace {

// `wide` in the ANSI code page, and whether a character of it had to become
// the code page's stand-in. With `exact`, no best fit: "é" written as "e"
// would name another folder on reading.
std::string ansiFromWide(const std::wstring& wide, bool exact, bool& usedStandIn) {
    BOOL usedDefault = FALSE;
    usedStandIn = false;
    if (wide.empty()) return {};
    const int length = lengthOf(wide.size());
    const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL* const used = exact ? &usedDefault : nullptr;
    const int bytes = WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, used);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), length, result.data(), bytes, nullptr, used);
    usedStandIn = usedDefault != FALSE;
    return result;
}

}  // namespace

std::string ansiFromUtf8(std::string_view text, Unwritable unwritable, const std::string& path) {
    bool usedStandIn = false;
    std::string result = ansiFromWide(wideFromUtf8(text), unwritable == Unwritable::Fail, usedStandIn);
    if (usedStandIn) {
        throw Failure(kWriting, ERROR_NO_UNICODE_TRANSLATION, "A name holds a character the ANSI code page cannot hold",
                      path);
    }
    return result;
}

bool ansiCanHold(std::string_view text) {
    bool usedStandIn = false;
    ansiFromWide(wideFromUtf8(text), true, usedStandIn);
    return !usedStandIn;
}

std::string utf8FromAnsi(std::string_view text) { return utf8FromWide(wideFrom(CP_ACP, text)); }

}  // namespace platform
