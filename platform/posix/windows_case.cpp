/*
 * Upper-cases UTF-8 text one code point at a time: each sequence is decoded, mapped by
 * windowsUpperCaseOf and encoded again. Bytes that form no valid sequence pass through unchanged,
 * so any input gives a result.
 */
#include "platform/windows_case.h"

namespace platform {

namespace {

// The code point of the well-formed UTF-8 sequence at `text[at]` and its
// length, or a length of 0 when no such sequence starts there.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// `at` must lie below text.size(), since the lead byte is read before any length check.
Decoded decodedAt(std::string_view text, std::size_t at) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this length: E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    char32_t least = 0;
    if (lead < 0x80) return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    // Subtracting cannot wrap while `at` is inside the text, and it keeps the loop below from
    // reading past the end.
    if (text.size() - at < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no characters.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return {0, 0};
    return {value, length};
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string windowsUpperCase(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decodedAt(text, at);
        if (decoded.length == 0) {
            // Only one byte is skipped, so a valid character right after a broken sequence is
            // still decoded: in E2 41, E2 is copied and 41 read afresh.
            result += text[at++];
            continue;
        }
        appendUtf8(result, windowsUpperCaseOf(decoded.codePoint));
        at += decoded.length;
    }
    return result;
}

}  // namespace platform
