#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>

#include "platform/failure.h"
#include "platform/folder_chain.h"
#include "tests/support/host_faults.h"
#include "tests/support/host_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::giveTo;
using test_support::kOtherUser;
using test_support::makeFolders;

constexpr const char* kLinkRefused = "Is a symbolic link";
constexpr const char* kOwnerRefused = "Owned by another user, in a folder others can write";

// A root folder to make chains below, and a folder elsewhere that a link
// in the chain could lead to.
class FolderChainBelow : public testing::Test {
protected:
    // The chain of the folders `names`, one inside the other, below the root.
    std::vector<platform::ChainFolder> chainOf(std::initializer_list<const char*> names,
                                               const std::string& model = {}) const {
        std::vector<platform::ChainFolder> chain;
        std::string path = root;
        for (const char* name : names) {
            path += std::string("/") + name;
            chain.push_back({path, name, model});
        }
        return chain;
    }

    // The failure that making the chain of `names` below the root ends with.
    platform::Failure failureOf(std::initializer_list<const char*> names) const {
        try {
            platform::createFolderChainBelow(root, chainOf(names));
        } catch (const platform::Failure& failure) {
            return failure;
        }
        return platform::Failure(platform::kCreatingFolder, 0, "made", "");
    }

    bool isEmptyFolder(const std::string& path) const {
        return fs::is_directory(path) && fs::is_empty(path);
    }

    test_support::TempDir work;
    const std::string root = work / "root";
    const std::string elsewhere = work / "elsewhere";

    void SetUp() override {
        makeFolders(root);
        makeFolders(elsewhere);
    }
};

TEST_F(FolderChainBelow, MakesWhatIsMissingAndTakesWhatIsThere) {
    makeFolders(root + "/a/.hidden");
    EXPECT_TRUE(platform::createFolderChainBelow(root, chainOf({"a", ".hidden", "b", "c"})).created);
    EXPECT_TRUE(fs::is_directory(root + "/a/.hidden/b/c"));
    EXPECT_FALSE(platform::createFolderChainBelow(root, chainOf({"a", ".hidden", "b", "c"})).created) << "all there now";
    EXPECT_FALSE(platform::createFolderChainBelow(root, {}).created);
}

// The user chose the root; a link there is the user's own.
TEST_F(FolderChainBelow, TheRootIsReachedThroughALink) {
    ASSERT_EQ(symlink(elsewhere.c_str(), (work / "link").c_str()), 0);
    std::vector<platform::ChainFolder> chain = {{work / "link/a", "a", {}}};
    EXPECT_TRUE(platform::createFolderChainBelow(work / "link", chain).created);
    EXPECT_TRUE(fs::is_directory(elsewhere + "/a"));
}

// Wherever a link stands in the chain, even one that leads nowhere, the
// chain ends there and nothing is made through it.
TEST_F(FolderChainBelow, ALinkBelowTheRootIsRefusedAndNothingIsMadeThroughIt) {
    struct Case {
        const char* name;
        const char* link;  // below the root
        const char* to;
    };
    for (const Case& c : {Case{"FirstFolder", "a", "elsewhere"}, Case{"LastFolder", "a/b/c", "elsewhere"},
                          Case{"LinkToNothing", "a/b", "gone"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root + "/a");
        const std::string link = root + "/" + c.link;
        fs::create_directories(fs::path(link).parent_path());
        ASSERT_EQ(symlink((work / c.to).c_str(), link.c_str()), 0);

        const platform::Failure failure = failureOf({"a", "b", "c", "d"});

        EXPECT_EQ(failure.description(), kLinkRefused);
        EXPECT_EQ(failure.path(), link);
        EXPECT_EQ(failure.number(), ELOOP);
        EXPECT_TRUE(isEmptyFolder(elsewhere));
        EXPECT_FALSE(fs::exists(work / "gone"));
    }
}

// A plain file bearing a folder's name counts as present, yet nothing can
// be made inside it: the failure is that of the folder that would be.
TEST_F(FolderChainBelow, APlainFileInTheChainIsPresentButHoldsNoFolder) {
    test_support::writeFile(root + "/a/b", "a plain file");
    EXPECT_FALSE(platform::createFolderChainBelow(root, chainOf({"a", "b"})).created);
    const platform::Failure failure = failureOf({"a", "b", "c"});
    EXPECT_EQ(failure.number(), ENOTDIR);
    EXPECT_EQ(failure.path(), root + "/a/b/c");
    EXPECT_EQ(test_support::readFile(root + "/a/b"), "a plain file");

    const std::string plainRoot = root + "/a/b";
    try {
        platform::createFolderChainBelow(plainRoot, {{plainRoot + "/c", "c", {}}});
        ADD_FAILURE() << "made a folder in a plain file";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.number(), ENOTDIR);
        EXPECT_EQ(failure.path(), plainRoot + "/c");
    }
}

// Where the chain passes through a folder others may write, a folder there
// that belongs to another user is refused; anywhere else, or where that
// user owns the folder it is in (the owner every folder of a share or a
// FAT drive shows), it is taken.
struct OwnerCase {
    const char* name;
    mode_t rootMode;
    uid_t rootOwner;
    uid_t folderOwner;
    bool refused;
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class FolderChainOwners : public FolderChainBelow, public testing::WithParamInterface<OwnerCase> {};

TEST_P(FolderChainOwners, AnotherUsersFolderIsRefusedOnlyWhereOthersMayWrite) {
    if (!test_support::canActAsOtherUsers()) GTEST_SKIP() << "only root can give folders to another user";
    const OwnerCase& c = GetParam();
    makeFolders(root + "/a");
    giveTo(root + "/a", c.folderOwner);
    giveTo(root, c.rootOwner);
    ASSERT_EQ(chmod(root.c_str(), c.rootMode), 0);

    if (c.refused) {
        const platform::Failure failure = failureOf({"a", "b"});
        EXPECT_EQ(failure.description(), kOwnerRefused);
        EXPECT_EQ(failure.path(), root + "/a");
        EXPECT_FALSE(fs::exists(root + "/a/b"));
    } else {
        EXPECT_TRUE(platform::createFolderChainBelow(root, chainOf({"a", "b"})).created);
        EXPECT_TRUE(fs::is_directory(root + "/a/b"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, FolderChainOwners,
    testing::Values(OwnerCase{"SharedFolder", 01777, 0, kOtherUser, true},
                    OwnerCase{"GroupMayWrite", 0775, 0, kOtherUser, true},
                    OwnerCase{"SharedFolderRootsOwn", 01777, 0, 0, false},
                    OwnerCase{"PrivateFolder", 0755, 0, kOtherUser, false},
                    OwnerCase{"DriveOfOneOwner", 0777, kOtherUser, kOtherUser, false}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

// Deeper in the chain the folder above is the one judged, not the root.
TEST_F(FolderChainBelow, AnotherUsersFolderIsRefusedBelowASharedFolderDeepInTheChain) {
    if (!test_support::canActAsOtherUsers()) GTEST_SKIP() << "only root can give folders to another user";
    makeFolders(root + "/a/b/c");
    ASSERT_EQ(chmod((root + "/a/b").c_str(), 01777), 0);
    giveTo(root + "/a/b/c", kOtherUser);

    const platform::Failure failure = failureOf({"a", "b", "c", "d"});

    EXPECT_EQ(failure.description(), kOwnerRefused);
    EXPECT_EQ(failure.path(), root + "/a/b/c");
}

// What another program puts under the name in the moment between the test
// and the creation is taken as it is when it is a folder, and passes the
// same checks as any other.
TEST_F(FolderChainBelow, WhatTurnsUpUnderTheNameMeanwhileIsJudgedAsAnyOther) {
    const std::string folder = root + "/a";
    test_support::runBeforeNextMkdirat([&] { makeFolders(folder); });
    EXPECT_FALSE(platform::createFolderChainBelow(root, chainOf({"a"})).created) << "made by another";
    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_TRUE(fs::is_directory(folder));

    fs::remove(folder);
    test_support::runBeforeNextMkdirat([&] { fs::create_directory_symlink(elsewhere, folder); });
    EXPECT_EQ(failureOf({"a", "b"}).description(), kLinkRefused);
    EXPECT_TRUE(isEmptyFolder(elsewhere));

    if (!test_support::canActAsOtherUsers()) return;
    fs::remove(folder);
    ASSERT_EQ(chmod(root.c_str(), 01777), 0);
    test_support::runBeforeNextMkdirat([&] {
        makeFolders(folder);
        giveTo(folder, kOtherUser);
    });
    EXPECT_EQ(failureOf({"a", "b"}).description(), kOwnerRefused);
}

// A folder the chain makes takes its model's bits, the sticky one
// included, less what the umask keeps closed.
TEST_F(FolderChainBelow, AMadeFolderTakesItsModelsBitsLessTheUmasks) {
    // The process's, read back unchanged: the host services read it once.
    const mode_t mask = umask(0);
    umask(mask);
    if ((mask & 0077) == 0) GTEST_SKIP() << "the umask closes nothing to others";
    makeFolders(work / "model");
    ASSERT_EQ(chmod((work / "model").c_str(), 01777), 0);

    EXPECT_TRUE(platform::createFolderChainBelow(root, chainOf({"a", "b"}, work / "model")).created);

    EXPECT_EQ(test_support::permissionsOf(root + "/a"), static_cast<int>(01777 & ~mask));
    EXPECT_EQ(test_support::permissionsOf(root + "/a/b"), static_cast<int>(01777 & ~mask));
}

}  // namespace
