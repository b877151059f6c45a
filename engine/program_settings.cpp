/*
 * Reads the optional settings file into a ProgramSettings that starts from its defaults. Each line
 * is cut at its first equals sign, both parts are trimmed and lowercased, and a known name
 * overwrites its field, so the last of repeated lines wins.
 */
#include "engine/program_settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace engine {

namespace {

constexpr platform::Operation kLoadingSettings{"load the settings from", "loading the settings from"};

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for most negative values, which a plain char above 0x7F can become,
    // hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::optional<unsigned> versionsToKeep(std::string_view text) {
    // The limit of four digits keeps the result within kMostVersionsKept without a range test or
    // overflow; leading zeros count, so 0012 gives 12 but 00012 is refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number;
}

ProgramSettings loadProgramSettings(const std::string& programFolder) {
    const std::string path = platform::programFile(programFolder, kSettingsFile);
    ProgramSettings settings;
    if (!platform::pathExists(path)) return settings;
    std::vector<std::string> lines;
    try {
        lines = platform::readLines(path);
    } catch (const platform::Failure& failure) {
        throw failure.withOperation(kLoadingSettings);
    }
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Comment lines need no test of their own: "#quick=on" gives the name "#quick", which
        // matches no setting below.
        const std::string name = lowered(trimmed(std::string_view(line).substr(0, equals)));
        const std::string value = lowered(trimmed(std::string_view(line).substr(equals + 1)));
        if (name == "quick" && (value == "on" || value == "off")) settings.quick = value == "on";
        if (name == "keep-versions") {
            const std::optional<unsigned> keep = versionsToKeep(value);
            // An empty value, as in "keep-versions=", is refused here too.
            if (!keep) throw platform::Failure(kLoadingSettings, EINVAL, kNotANumberOfVersions, path);
            settings.keepVersions = *keep;
        }
    }
    return settings;
}

}  // namespace engine
