#include "engine/target_names.h"

#include <algorithm>
#include <utility>

#include "engine/case_folding.h"
#include "platform/path_rules.h"

namespace engine {

namespace {

// `path` with the trailing dots and spaces of each part dropped where
// `dropsDots`, and case folded where `folds`.
std::string formOf(const std::string& path, bool dropsDots, bool folds) {
    std::string form;
    if (dropsDots) {
        const char separator = platform::separator(platform::hostStyle());
        form.reserve(path.size());
        std::string::size_type start = 0;
        for (;;) {
            const std::string::size_type end = std::min(path.find(separator, start), path.size());
            const std::string::size_type kept = path.find_last_not_of(". ", end == 0 ? 0 : end - 1);
            // A part of dots and spaces alone keeps nothing of itself.
            if (kept != std::string::npos && kept >= start && end > start) form.append(path, start, kept + 1 - start);
            if (end == path.size()) break;
            form += separator;
            start = end + 1;
        }
    } else {
        form = path;
    }
    return folds ? caseFolded(form) : form;
}

// The form under which the target holds `path`.
std::string heldForm(const std::string& path, const platform::NameMatching& matching) {
    return formOf(path, matching.dropsTrailingDotsAndSpaces, matching.ignoresCase);
}

}  // namespace

std::string loosestForm(const std::string& path) { return formOf(path, true, true); }

TargetNames::TargetNames(std::string destination, std::optional<platform::NameMatching> known)
    : destination_(std::move(destination)), matching_(known) {}

std::optional<std::string> TargetNames::clashOf(const std::string& name) {
    std::vector<std::string>& group = byLoosestForm_[loosestForm(name)];
    for (const std::string& earlier : group) {
        // A listing gives each name once: the same name again is no clash.
        if (earlier == name) return std::nullopt;
        if (heldForm(earlier, matching()) == heldForm(name, matching())) return earlier;
    }
    // One of a form that no earlier name has on the target: a later name may
    // be one with it alone (plan. and PLAN apart, plan one with PLAN).
    group.push_back(name);
    return std::nullopt;
}

bool TargetNames::isOneFolderWith(const std::string& other) {
    if (other == destination_ || loosestForm(other) != loosestForm(destination_)) return false;
    return heldForm(other, matching()) == heldForm(destination_, matching());
}

std::string TargetNames::clashDescription(const std::string& earlierSourcePath, const std::string& earlier,
                                          const std::string& name) const {
    const bool byCase = formOf(earlier, false, true) == formOf(name, false, true);
    const bool byDots = formOf(earlier, true, false) == formOf(name, true, false);
    const char* const rule = byCase   ? " (its file names ignore case)"
                             : byDots ? " (it drops a trailing dot or space)"
                                      : " (its file names ignore case, and it drops a trailing dot or space)";
    return "Not copied: the target's file system holds it under one name with " + earlierSourcePath + rule;
}

const platform::NameMatching& TargetNames::matching() {
    if (!matching_) matching_ = platform::nameMatchingOf(destination_);
    return *matching_;
}

}  // namespace engine
