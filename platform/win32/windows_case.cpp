#include "platform/windows_case.h"

#include <windows.h>

#include <climits>

#include "platform/win32/text_encoding.h"

namespace platform {

std::string windowsUpperCase(std::string_view text) {
    std::wstring wide = wideFromUtf8(text);
    // No path or line this program holds is longer than a DWORD counts.
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return std::string(text);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return utf8FromWide(wide);
}

}  // namespace platform
