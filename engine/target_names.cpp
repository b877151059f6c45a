#include "engine/target_names.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace engine {

namespace {

std::string withoutTrailingDotsAndSpaces(std::string name) {
    const std::string::size_type kept = name.find_last_not_of(". ");
    name.resize(kept == std::string::npos ? 0 : kept + 1);
    return name;
}

// Case folded as the drives of Windows fold ASCII letters; a difference in
// other letters is taken as two names, as on every drive.
std::string upperCase(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

// The form under which the target holds `name`.
std::string heldForm(const std::string& name, const platform::NameMatching& matching) {
    std::string form = matching.dropsTrailingDotsAndSpaces ? withoutTrailingDotsAndSpaces(name) : name;
    return matching.ignoresCase ? upperCase(std::move(form)) : form;
}

}  // namespace

TargetNames::TargetNames(std::string destination) : destination_(std::move(destination)) {}

std::optional<std::string> TargetNames::clashOf(const std::string& name) {
    const auto [entry, first] = byLoosestForm_.try_emplace(upperCase(withoutTrailingDotsAndSpaces(name)), name);
    if (first || entry->second == name) return std::nullopt;
    // The same name twice (a listing gives each name once) is no clash; two
    // names one only under the loosest rules are one where the target has them.
    const platform::NameMatching& rules = matching();
    if (heldForm(entry->second, rules) != heldForm(name, rules)) return std::nullopt;
    return entry->second;
}

std::string TargetNames::clashDescription(const std::string& earlierSourcePath) const {
    return "Not copied: the target's file system holds it under one name with " + earlierSourcePath +
           (matching_ && matching_->ignoresCase ? " (its file names ignore case)"
                                                : " (it drops a trailing dot or space)");
}

const platform::NameMatching& TargetNames::matching() {
    if (!matching_) matching_ = platform::nameMatchingOf(destination_);
    return *matching_;
}

}  // namespace engine
