#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <tuple>

#include "platform/failure.h"
#include "platform/process_setup.h"
#include "platform/text_file.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

using test_support::TempDir;

namespace {

// How a rewrite fails; each must be reported and leave the old file whole
// and no temporary.
struct RewriteFault {
    const char* name;
    std::function<void()> arm;  // makes the next rewrite fail
};

void PrintTo(const RewriteFault& fault, std::ostream* os) { *os << fault.name; }

class FailedRewrite : public testing::TestWithParam<RewriteFault> {};

TEST_P(FailedRewrite, IsReportedAndKeepsTheOldFileWhole) {
    TempDir dir;
    platform::writeLinesAtomically(dir / "list", {"/old"});
    const int code = test_support::runInChild([&] {
        GetParam().arm();
        try {
            platform::writeLinesAtomically(dir / "list", {"/a much longer new entry"});
        } catch (const platform::Failure& failure) {
            return failure.path() == dir / "list" ? 0 : 1;
        }
        return 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test_support::readFile(dir / "list"), "/old\r\n");
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedRewrite,
    testing::Values(RewriteFault{"WriteLimit",
                                 [] {
                                     test_support::limitFileSize(8);
                                     platform::prepareProcess();
                                 }},
                    RewriteFault{"FailedFlush", [] { test_support::failNextCall(test_support::HostCall::Fsync, ENOSPC); }},
                    RewriteFault{"FailedClose", [] { test_support::failNextCall(test_support::HostCall::Close, ENOSPC); }}),
    [](const testing::TestParamInfo<RewriteFault>& info) { return std::string(info.param.name); });

// What may stand under a text file's name besides a plain file, and how the
// failure describes it.
struct NotAPlainFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* description;
    mode_t type;  // what stays under the name, not followed through a link
    // The log's append follows no link at all, so it tells of the link.
    const char* appendDescription = nullptr;  // when it differs
};

void PrintTo(const NotAPlainFile& c, std::ostream* os) { *os << c.name; }

const NotAPlainFile kNotPlainFiles[] = {
    {"Fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, "Is a FIFO, not a plain file",
     S_IFIFO},
    // With a reader at its other end a FIFO opens at once for writing too.
    {"FifoWithAReader",
     [](const std::string& path) {
         ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
         ASSERT_GE(open(path.c_str(), O_RDONLY | O_NONBLOCK), 0);
     },
     "Is a FIFO, not a plain file", S_IFIFO},
    {"Device", [](const std::string& path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); },
     "Is a device, not a plain file", S_IFLNK, "Is a symbolic link, not a plain file"},
    {"Folder", [](const std::string& path) { test_support::makeFolders(path); }, "Is a directory", S_IFDIR},
};

class NotAPlainFileUnderTheName : public testing::TestWithParam<NotAPlainFile> {};

// Each use fails at once, naming the path, and leaves what is there as it
// was. Told in a child that a blocked open cannot keep from its end.
TEST_P(NotAPlainFileUnderTheName, FailsAtOnceWithAClearDescription) {
    const NotAPlainFile& c = GetParam();
    TempDir dir;
    const std::string path = dir / "file";
    const std::string appended = c.appendDescription != nullptr ? c.appendDescription : c.description;
    const std::tuple<const char*, std::function<void()>, std::string> uses[] = {
        {"read", [&] { platform::readLines(path); }, c.description},
        {"create", [&] { platform::createEmptyFile(path); }, c.description},
        {"append", [&] { platform::appendText(path, "line\r\n"); }, appended},
        {"rewrite", [&] { platform::writeLinesAtomically(path, {"line"}); }, c.description},
    };
    const int code = test_support::runInChildWithin(10, [&] {
        c.make(path);
        int wrong = 0;
        for (const auto& [use, run, description] : uses) {
            try {
                run();
                std::cerr << use << ": no failure\n";
                ++wrong;
            } catch (const platform::Failure& failure) {
                if (failure.description() != description || failure.path() != path) {
                    std::cerr << use << ": " << failure.message() << "\n";
                    ++wrong;
                }
            }
        }
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || (st.st_mode & S_IFMT) != c.type) ++wrong;
        return wrong;
    });
    EXPECT_EQ(code, 0) << (code == 128 + SIGALRM ? "blocked" : "wrong failures, told above");
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
}

// Whoever could put a link where the log belongs would have the run append
// a line of a crafted name to a file of their choosing.
TEST(AppendText, FollowsNoLinkToAPlainFile) {
    TempDir dir;
    const std::string startUp = dir / "profile";
    test_support::writeFile(startUp, "PATH=/usr/bin\n");
    ASSERT_EQ(symlink(startUp.c_str(), (dir / "log").c_str()), 0);
    try {
        platform::appendText(dir / "log", "x; rm -rf ~\r\n");
        ADD_FAILURE() << "appended through a link";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.message(), "Cannot write '" + dir / "log" + "': Is a symbolic link, not a plain file");
    }
    EXPECT_EQ(test_support::readFile(startUp), "PATH=/usr/bin\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAPlainFileUnderTheName, testing::ValuesIn(kNotPlainFiles),
                         [](const testing::TestParamInfo<NotAPlainFile>& info) { return std::string(info.param.name); });

// The host may read or write fewer bytes than asked; a selection file is
// written and read back whole all the same.
TEST(TextFile, ShortTransfersKeepEveryLine) {
    TempDir dir;
    const std::vector<std::string> lines{"/home/ann/drawings/jobs/2001", "/home/ann/drawings/site", ""};
    {
        const test_support::ShortTransfers shortCalls(5);
        platform::writeLinesAtomically(dir / "velmora.dat", lines);
        EXPECT_EQ(platform::readLines(dir / "velmora.dat"), lines);
    }
}

}  // namespace
