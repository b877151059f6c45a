#include "engine/earlier_versions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "engine/folder_chain.h"
#include "platform/atomic_file.h"
#include "platform/earlier_copy.h"
#include "platform/listing.h"

namespace engine {

namespace {

struct NameParts {
    std::string_view stem;
    std::string_view extension;
};

// A leading "." starts no extension: ".dwg" alone is a stem.
NameParts partsOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// "yyyy-mm-dd hh.mm.ss"
constexpr std::string_view kStampForm = "0000-00-00 00.00.00";

bool isStamp(std::string_view text) {
    if (text.size() != kStampForm.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = kStampForm[i] == '0';
        if (digit ? (text[i] < '0' || text[i] > '9') : text[i] != kStampForm[i]) return false;
    }
    return true;
}

// Where a version stands among the others of its file: by its time, then
// by its number within that second.
struct VersionOrder {
    std::string_view stamp;
    unsigned sameSecond;
    bool operator<(const VersionOrder& other) const {
        return stamp != other.stamp ? stamp < other.stamp : sameSecond < other.sameSecond;
    }
};

// The order of `candidate` where it names an earlier version of `name`.
std::optional<VersionOrder> versionOrderOf(std::string_view candidate, std::string_view name) {
    const NameParts parts = partsOf(name);
    const std::size_t fixed = parts.stem.size() + 2 + kStampForm.size() + 1 + parts.extension.size();
    if (candidate.size() < fixed || !candidate.starts_with(parts.stem) || !candidate.ends_with(parts.extension)) {
        return std::nullopt;
    }
    std::string_view middle = candidate.substr(parts.stem.size(), candidate.size() - parts.stem.size() -
                                                                       parts.extension.size());
    if (!middle.starts_with(" (") || !middle.ends_with(")")) return std::nullopt;
    middle = middle.substr(2, middle.size() - 3);
    const std::string_view stamp = middle.substr(0, kStampForm.size());
    if (!isStamp(stamp)) return std::nullopt;
    const std::string_view rest = middle.substr(kStampForm.size());
    if (rest.empty()) return VersionOrder{stamp, 1};
    if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' || rest[1] == '0') return std::nullopt;
    unsigned number = 0;
    for (const char c : rest.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return VersionOrder{stamp, number};
}

std::string fileNameOf(platform::PathStyle style, const std::string& path) {
    const std::string folder = platform::folderOf(style, path);
    return path.substr(std::min(folder.size(), path.size()));
}

}  // namespace

std::string earlierVersionsFolder(platform::PathStyle style, std::string_view targetFolder,
                                  std::string_view sourceFolder) {
    return platform::destinationFolder(style, platform::withTrailingSeparator(style, targetFolder) + kEarlierVersionsFolder,
                                       sourceFolder);
}

std::string earlierVersionName(std::string_view name, const std::tm& modified, unsigned sameSecond) {
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d.%02d.%02d", modified.tm_year + 1900,
                  modified.tm_mon + 1, modified.tm_mday, modified.tm_hour, modified.tm_min,
                  std::min(modified.tm_sec, 59));
    const NameParts parts = partsOf(name);
    std::string version(parts.stem);
    version += " (";
    version += stamp;
    if (sameSecond > 1) version += '-' + std::to_string(sameSecond);
    version += ')';
    version += parts.extension;
    return version;
}

std::vector<std::string> earlierVersionsIn(const std::string& folder, std::string_view name) {
    std::vector<std::pair<VersionOrder, std::string>> found;
    platform::DirectoryListing listing(folder, platform::ListFilter::PlainFiles);
    while (std::optional<std::string> candidate = listing.next()) {
        // The order's stamp points into the name: the name is moved in first.
        found.emplace_back(VersionOrder{}, std::move(*candidate));
        const std::optional<VersionOrder> order = versionOrderOf(found.back().second, name);
        if (order) {
            found.back().first = *order;
        } else {
            found.pop_back();
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const auto& version : found) paths.push_back(folder + version.second);
    return paths;
}

void EarlierVersionKeeper::operator()(const std::string& target, const platform::OpenFolder* folder) const {
    if (refusal_ != nullptr) throw *refusal_;
    const std::string versions = earlierVersionsFolder(style_, targetFolder_, sourceFolder_);
    CreateFolderChain(style_, versions);
    std::call_once(cleared_, [&] { platform::removeStaleTemporaries(versions); });
    const std::string name = fileNameOf(style_, target);
    const std::tm modified = platform::localModificationTime(target, folder);
    std::vector<std::string> kept = earlierVersionsIn(versions, name);
    unsigned sameSecond = 1;
    std::string version = versions + earlierVersionName(name, modified, sameSecond);
    while (std::find(kept.begin(), kept.end(), version) != kept.end()) {
        version = versions + earlierVersionName(name, modified, ++sameSecond);
    }
    if (version.size() - versions.size() > kLongestVersionName) {
        throw platform::Failure(platform::kKeepingEarlierVersion, ENAMETOOLONG,
                                "The name leaves no room for the time of an earlier version", target);
    }
    platform::keepEarlierCopy(target, version, folder);
    // Oldest last. The version just kept is never among those removed, even
    // where its time is older than theirs (a backup put back by hand): the
    // copy about to replace it would leave it nowhere else.
    kept = earlierVersionsIn(versions, name);
    for (std::size_t left = kept.size(); left > keep_ && !kept.empty(); kept.pop_back()) {
        if (kept.back() == version) continue;
        try {
            platform::deleteFile(kept.back());
        } catch (const platform::Failure& failure) {
            throw failure.withOperation(kPruningEarlierVersion);
        }
        --left;
    }
}

std::vector<std::string> earlierVersionsOfSource(platform::PathStyle style, std::string_view targetFolder,
                                                 const std::string& sourcePath) {
    const std::string name = fileNameOf(style, sourcePath);
    if (name.empty()) {
        throw platform::Failure(kListingEarlierVersions, EISDIR, "The path names a folder, not a file", sourcePath);
    }
    return earlierVersionsIn(earlierVersionsFolder(style, targetFolder, platform::folderOf(style, sourcePath)),
                             name);
}

}  // namespace engine
