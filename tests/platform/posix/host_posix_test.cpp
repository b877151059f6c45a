#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/desktop_programs.h"
#include "platform/host.h"
#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PosixProgramStarter, StartsWithoutAShell) {
    test_support::TempDir dir;
    // A shell would expand the quote and the redirection; argv leaves them as text.
    platform::hostProgramStarter().start({"touch", dir / "a'b>c"});
    for (int i = 0; i < 500 && !platform::plainFileExists(dir / "a'b>c"); ++i) usleep(10000);
    EXPECT_TRUE(platform::plainFileExists(dir / "a'b>c"));
}

TEST(PosixDesktopPrograms, TheDesktopOpensTheLogAndTheAddress) {
    EXPECT_EQ(platform::textEditorCommand("/p/VelMora.log"), (std::vector<std::string>{"xdg-open", "/p/VelMora.log"}));
    EXPECT_EQ(platform::urlOpenerCommand("/p/TEMP.URL", "https://x.example/"),
              (std::vector<std::string>{"xdg-open", "https://x.example/"}));
}

}  // namespace
