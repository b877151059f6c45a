#include "engine/earlier_versions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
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

std::string stampOf(const std::tm& local) {
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    return stamp;
}

// Where a version stands among the others of its file: by its time, then
// by its number within that second.
struct VersionOrder {
    std::string stamp;
    unsigned sameSecond;
    bool operator<(const VersionOrder& other) const {
        return stamp != other.stamp ? stamp < other.stamp : sameSecond < other.sameSecond;
    }
    bool operator==(const VersionOrder& other) const = default;
};

// One earlier version: its name in the versions' folder, the name of the
// file it is a version of, and its order.
struct Version {
    std::string name;
    std::string of;
    VersionOrder order;
};

// What `candidate` is a version of, where its time ends at `close`.
std::optional<Version> versionClosedAt(std::string& candidate, std::size_t close) {
    if (close >= candidate.size() || candidate[close] != ')') return std::nullopt;
    const std::size_t open = candidate.rfind(" (", close);
    if (open == std::string::npos || open == 0) return std::nullopt;
    const std::string_view inner = std::string_view(candidate).substr(open + 2, close - open - 2);
    const std::string_view stamp = inner.substr(0, std::min(inner.size(), kStampForm.size()));
    if (!isStamp(stamp)) return std::nullopt;
    unsigned number = 1;
    if (const std::string_view rest = inner.substr(kStampForm.size()); !rest.empty()) {
        if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' || rest[1] == '0') return std::nullopt;
        number = 0;
        for (const char c : rest.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + static_cast<unsigned>(c - '0');
        }
    }
    const std::string_view stem = std::string_view(candidate).substr(0, open);
    const std::string_view extension = std::string_view(candidate).substr(close + 1);
    std::string of = std::string(stem) + std::string(extension);
    // Only the split the name itself makes: "a.b (time)" is no version of "a.b".
    const NameParts parts = partsOf(of);
    if (parts.stem != stem || parts.extension != extension) return std::nullopt;
    return Version{std::move(candidate), std::move(of), {std::string(stamp), number}};
}

// What `candidate` is a version of, where it is one: the name that
// earlierVersionName turns into it. Its time ends before its last "." where
// the name has an extension, else at its end.
std::optional<Version> versionNamed(std::string candidate) {
    const std::size_t dot = candidate.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        if (std::optional<Version> version = versionClosedAt(candidate, dot - 1)) return version;
    }
    if (candidate.empty()) return std::nullopt;
    return versionClosedAt(candidate, candidate.size() - 1);
}

// Every version in `folder`, in the listing's order.
std::vector<Version> versionsIn(const std::string& folder) {
    std::vector<Version> found;
    platform::DirectoryListing listing(folder, platform::ListFilter::PlainFiles);
    while (std::optional<std::string> candidate = listing.next()) {
        if (std::optional<Version> version = versionNamed(std::move(*candidate))) found.push_back(std::move(*version));
    }
    return found;
}

std::string versionName(std::string_view name, std::string_view stamp, unsigned sameSecond) {
    const NameParts parts = partsOf(name);
    std::string version(parts.stem);
    version += " (";
    version += stamp;
    if (sameSecond > 1) version += '-' + std::to_string(sameSecond);
    version += ')';
    version += parts.extension;
    return version;
}

void newestFirst(std::vector<Version>& versions) {
    std::sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) { return b.order < a.order; });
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
    return versionName(name, stampOf(modified), sameSecond);
}

std::vector<std::string> earlierVersionsIn(const std::string& folder, std::string_view name) {
    std::vector<Version> found = versionsIn(folder);
    std::erase_if(found, [&](const Version& version) { return version.of != name; });
    newestFirst(found);
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const Version& version : found) paths.push_back(folder + version.name);
    return paths;
}

struct EarlierVersionKeeper::Kept {
    // The versions' folder, with its trailing separator.
    std::string folder;
    // Its versions, by the name of the file they are versions of.
    std::map<std::string, std::vector<Version>, std::less<>> byFile;
};

EarlierVersionKeeper::EarlierVersionKeeper(platform::PathStyle style, std::string targetFolder,
                                           std::string sourceFolder, unsigned keep,
                                           const platform::Failure* refusal)
    : style_(style), targetFolder_(std::move(targetFolder)), sourceFolder_(std::move(sourceFolder)), keep_(keep),
      refusal_(refusal) {}

EarlierVersionKeeper::~EarlierVersionKeeper() = default;

// Once for the folder: a listing for each file would cost as many entries
// as the folder holds, for each file.
EarlierVersionKeeper::Kept& EarlierVersionKeeper::kept() const {
    if (kept_) return *kept_;
    auto kept = std::make_unique<Kept>();
    kept->folder = earlierVersionsFolder(style_, targetFolder_, sourceFolder_);
    // Made as the mirror is: its folders as closed as the source's.
    CreateFolderChain(style_, kept->folder, sourceFolder_);
    platform::removeStaleTemporaries(kept->folder);
    for (Version& version : versionsIn(kept->folder)) {
        kept->byFile[version.of].push_back(std::move(version));
    }
    kept_ = std::move(kept);
    return *kept_;
}

void EarlierVersionKeeper::operator()(const std::string& target, const platform::OpenFolder* folder) const {
    if (refusal_ != nullptr) throw *refusal_;
    const std::string name = fileNameOf(style_, target);
    const std::string stamp = stampOf(platform::localModificationTime(target, folder));
    std::string path;
    VersionOrder order{stamp, 1};
    {
        const std::lock_guard one(mutex_);
        std::vector<Version>& versions = kept().byFile[name];
        while (std::any_of(versions.begin(), versions.end(), [&](const Version& v) { return v.order == order; })) {
            ++order.sameSecond;
        }
        Version version{versionName(name, stamp, order.sameSecond), name, order};
        if (version.name.size() > kLongestVersionName) {
            throw platform::Failure(platform::kKeepingEarlierVersion, ENAMETOOLONG,
                                    "The name leaves no room for the time of an earlier version", target);
        }
        path = kept_->folder + version.name;
        // Taken at once, so that another worker's version of the same
        // second takes the next number.
        versions.push_back(std::move(version));
    }
    try {
        platform::keepEarlierCopy(target, path, folder);
    } catch (const platform::Failure&) {
        const std::lock_guard one(mutex_);
        std::erase_if(kept_->byFile[name], [&](const Version& v) { return v.order == order; });
        throw;
    }
    // Oldest last. The version just kept is never among those removed, even
    // where its time is older than theirs (a backup put back by hand): the
    // copy about to replace it would leave it nowhere else.
    std::vector<std::string> doomed;
    {
        const std::lock_guard one(mutex_);
        std::vector<Version>& versions = kept_->byFile[name];
        newestFirst(versions);
        for (std::size_t i = versions.size(); versions.size() > keep_ && i-- > 0;) {
            if (versions[i].order == order) continue;
            doomed.push_back(kept_->folder + versions[i].name);
            versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const std::string& old : doomed) {
        try {
            platform::deleteFile(old);
        } catch (const platform::Failure& failure) {
            throw failure.withOperation(kPruningEarlierVersion);
        }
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
