#include "engine/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/case_folding_table.h"

namespace engine {

namespace {

// The folding of a character of the plane, or the character itself.
std::uint16_t folded(std::uint16_t character) {
    const auto* const end = std::end(kCaseFoldings);
    const auto* const found = std::lower_bound(std::begin(kCaseFoldings), end, character,
                                               [](const auto& entry, std::uint16_t c) { return entry.from < c; });
    return found != end && found->from == character ? found->to : character;
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character of the two- or three-byte UTF-8 sequence at `at`, and its
// length; a length of 0 where there is none: a lone byte, a sequence cut
// short, an overlong form or a surrogate, all left as they are.
std::size_t sequenceAt(const unsigned char* at, std::size_t left, std::uint16_t& character) {
    if (at[0] >= 0xC2 && at[0] <= 0xDF && left >= 2 && continuation(at[1])) {
        character = static_cast<std::uint16_t>((at[0] & 0x1Fu) << 6 | (at[1] & 0x3Fu));
        return 2;
    }
    if ((at[0] & 0xF0) == 0xE0 && left >= 3 && continuation(at[1]) && continuation(at[2])) {
        const unsigned c = (at[0] & 0x0Fu) << 12 | (at[1] & 0x3Fu) << 6 | (at[2] & 0x3Fu);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        character = static_cast<std::uint16_t>(c);
        return 3;
    }
    return 0;
}

void appendUtf8(std::string& out, std::uint16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string caseFolded(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            // Most names are ASCII: no look-up for them.
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            ++i;
            continue;
        }
        std::uint16_t character = 0;
        const std::size_t length = sequenceAt(bytes + i, name.size() - i, character);
        if (length == 0) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        appendUtf8(out, folded(character));
        i += length;
    }
    return out;
}

}  // namespace engine
