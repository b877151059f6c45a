#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/served_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

// A share is told by its path's form, a drive letter by what the system says
// of its drive; the long form of a local path stays local.
TEST(ServedFileSystem, IsAShareByItsPathOrItsDrive) {
    const test_support::TempDir local;
    struct Case {
        std::string folder;
        bool served;
    };
    const std::vector<Case> cases = {
        {"\\\\server\\share\\backup", true},
        {"//server/share/backup", true},
        {"\\\\?\\UNC\\server\\share\\backup", true},
        {"\\\\.\\C:\\backup", false},
        {"\\\\?\\" + local.path(), false},
        {local.path(), false},
        {local.path() + "\\not\\yet\\made", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(platform::isServedFileSystem(c.folder), c.served);
    }
}

}  // namespace
