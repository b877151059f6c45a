#pragma once

// Internal to the Win32 host services: the program holds text as UTF-8; the
// system's wide calls take UTF-16 and its text files are in the ANSI code page.

#include <string>
#include <string_view>

namespace platform {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// How text that the ANSI code page cannot hold is written.
enum class Unwritable { Fail, Approximate };

// `text` in the ANSI code page. With Unwritable::Fail, a character the code
// page lacks throws Failure naming `path`; with Approximate it becomes the
// code page's stand-in character.
std::string ansiFromUtf8(std::string_view text, Unwritable unwritable, const std::string& path);
std::string utf8FromAnsi(std::string_view text);

// Whether the ANSI code page has every character of `text`, each as itself
// (no best fit: "é" is no "e").
bool ansiCanHold(std::string_view text);

}  // namespace platform
