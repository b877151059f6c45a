#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

// The close that may report a lost write comes before the rename; another
// run clearing stale temporaries in that moment must still find the
// temporary held.
TEST(StaleTemporaries, AWriterBetweenItsCloseAndItsRenameStillHoldsItsTemporary) {
    TempDir dir;
    const std::string target = dir / "PLAN.DWG";
    writeFile(target, "earlier");
    platform::AtomicFile file(target, platform::AtomicFile::Expected::Replacing);
    file.write("new", 3);
    test_support::runAfterNextClose([&] {
        EXPECT_EQ(test_support::runInChild([&] {
                      platform::removeStaleTemporaries(dir.path());
                      return 0;
                  }),
                  0);
    });

    EXPECT_NO_THROW(file.commitReplacing());

    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_EQ(readFile(target), "new");
}

}  // namespace
