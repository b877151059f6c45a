/*
 * Passes each code point outside the surrogate range through CharUpperBuffW and compares the
 * result with platform::windowsUpperCaseOf, spelling out the first ten differences and checking
 * the total at the end.
 */
#include <gtest/gtest.h>
#include <windows.h>


#include "platform/windows_case.h"

namespace {

// The table the other hosts upper-case by is the system's own mapping, for
// every code point, supplementary ones as surrogate pairs.
TEST(WindowsCaseWin32, TheTableIsWhatCharUpperBuffWGivesForEveryCodePoint) {
    int differing = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogate values are only halves of a pair, not characters of their own.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        wchar_t text[2];
        DWORD length = 1;
        if (c < 0x10000) {
            text[0] = static_cast<wchar_t>(c);
        } else {
            // U+10428 leaves 0x428 after the subtraction: the high ten bits give 0xD801, the low
            // ten 0xDC28.
            text[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            text[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            length = 2;
        }
        CharUpperBuffW(text, length);
        // The call changed the buffer in place, so a pair is joined again before comparing.
        const char32_t system = length == 1 ? static_cast<char32_t>(text[0])
                                            : 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) +
                                                  (static_cast<char32_t>(text[1]) - 0xDC00);
        // The count rises at every difference, even once the messages stop.
        if (system != platform::windowsUpperCaseOf(c) && ++differing <= 10) {
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << ": the system gives U+"
                          << static_cast<unsigned>(system) << ", the table U+"
                          << static_cast<unsigned>(platform::windowsUpperCaseOf(c));
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
