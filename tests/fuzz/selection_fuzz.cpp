// Selection files of any bytes: they load as their lines, save back the
// same, and a backup of what they name never crashes, refuses every entry it
// cannot mirror with a failure line, and writes only under its target.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "platform/file_ops.h"
#include "engine/selection.h"
#include "platform/path_rules.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace {

namespace fs = std::filesystem;
using platform::PathStyle;

void require(bool holds) {
    if (!holds) std::abort();  // libFuzzer keeps the input that broke the promise
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    require(out.good());
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of its own for this process: the program folder, the target, and
// one source folder with a drawing that every run backs up.
struct Sandbox {
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "selection-fuzz-XXXXXX").string();
        require(mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        program = root + "/program";
        target = root + "/target";
        source = root + "/src";
        fs::create_directories(source);
        writeBytes(source + "/A.DWG", "drawing");
    }
    ~Sandbox() { fs::remove_all(root); }

    std::string root, program, target, source;
};

Sandbox& sandbox() {
    static Sandbox instance;
    return instance;
}

// Checks that every destination the run announces lies under the target.
class BoundedObserver : public engine::RunObserver {
public:
    explicit BoundedObserver(std::string targetRoot) : marker_("  to  " + std::move(targetRoot)) {}
    void showProgress(const std::string& text) override { require(text.find(marker_) != std::string::npos); }
    void reportRunFailure(const platform::Failure&) override { ++runFailures; }
    int runFailures = 0;

private:
    std::string marker_;
};

bool hasDotPart(const std::string& path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "." || part == "..") return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

bool cannotBeMirrored(const std::string& entry) {
    return platform::rootLength(PathStyle::Posix, entry) == 0 || entry.find('\0') != std::string::npos || hasDotPart(entry);
}

// The log's lines as (source path, outcome), split at CR LF; the outcome is
// what follows the last " - ".
std::vector<std::pair<std::string, std::string>> logLines(const std::string& program) {
    const std::string text = readBytes(engine::logPath(program));
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        const std::size_t stampEnd = 16 + 3;  // "mm-dd-yyyy hh.mm - "
        const std::size_t outcome = line.rfind(" - ");
        require(line.size() >= stampEnd && outcome != std::string::npos && outcome >= stampEnd);
        lines.emplace_back(line.substr(stampEnd, outcome - stampEnd), line.substr(outcome + 3));
    }
    require(start == text.size());
    return lines;
}

}  // namespace

// Input: one byte giving the length of the target-folder file's text, that
// text, then the folder-list file's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Sandbox& box = sandbox();
    fs::remove_all(box.program);
    fs::remove_all(box.target);
    fs::create_directories(box.program);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string targetText = rest.substr(0, data[0]);
    const std::string listText = rest.substr(targetText.size());
    writeBytes(platform::programFile(box.program, engine::kTargetFolderFile), targetText);
    writeBytes(platform::programFile(box.program, engine::kFolderListFile), listText);

    const std::vector<std::string> targetLines = platform::splitLines(targetText);
    const std::string loadedTarget = engine::loadTargetFolder(box.program);
    require(loadedTarget == (targetLines.empty() ? engine::defaultTargetFolder(PathStyle::Posix) : targetLines.back()));
    std::vector<std::string> entries = engine::loadSourceFolders(box.program);
    require(entries == platform::splitLines(listText));

    // The loaded target is not backed up into: the run writes only into the
    // sandbox's own target. Drawings only, since every plain file of a host
    // folder such as /proc could block a read.
    entries.push_back(box.source);
    const engine::Selection selection{box.target, entries, false};
    BoundedObserver observer(box.target + "/");
    const engine::RunCounts counts = engine::runBackup(selection, box.program, observer, platform::flushFileSystem);

    require(counts.processed == counts.backedUp + counts.notBackedUp);
    // The sandbox's drawing is backed up, unless an entry inside it
    // ("<source>/A.DWG/x") has made a folder of its mirror's name first.
    const std::string drawingCopy = box.target + box.source + "/A.DWG";
    require(fs::is_directory(drawingCopy) || (counts.backedUp >= 1 && readBytes(drawingCopy) == "drawing"));
    require(observer.runFailures == 0);
    const auto lines = logLines(box.program);
    require(lines.size() == static_cast<std::size_t>(counts.processed));
    for (const std::string& entry : entries) {
        if (!cannotBeMirrored(entry)) continue;
        // An entry without a root would read as the root folder: its line shows it as given, quoted.
        const std::string shown = engine::shownOnOneLine(platform::rootLength(PathStyle::Posix, entry) == 0
                                                             ? '"' + entry + '"'
                                                             : platform::withTrailingSeparator(PathStyle::Posix, entry));
        bool refused = false;
        for (const auto& [path, outcome] : lines) refused = refused || (path == shown && outcome != "Backup Successfull");
        require(refused);
    }
    // Saved whole: the files load back as the selection of the run.
    require(engine::loadTargetFolder(box.program) == box.target);
    require(engine::loadSourceFolders(box.program) == entries);
    // Nothing written in the sandbox beside the program folder and the target.
    std::size_t beside = 0;
    for (const auto& entry : fs::directory_iterator(box.root)) beside += entry.path() != box.program && entry.path() != box.target;
    require(beside == 1);
    require(readBytes(box.source + "/A.DWG") == "drawing");
    return 0;
}
