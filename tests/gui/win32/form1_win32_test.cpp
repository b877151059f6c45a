#include <windows.h>

#include "gui/controls/folder_list.h"
#include "gui/controls/sorted_list_box.h"
#include "gui/window_services.h"
#include "platform/path_rules.h"
#include "tests/gui/window_fixture.h"

namespace gui_test {
namespace {

// The folder list is saved in the ANSI code page: a folder whose name it
// cannot hold is refused when it is added, by name and with the reason, and
// one it can hold is added as ever.
TEST_F(WindowTest, AddFolderRefusesAFolderTheCodePageCannotHoldByName) {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP();
    const std::string outside = disk / "jobs/\xE6\x97\xA5\xE6\x9C\xAC";  // "日本"
    const std::string held = disk / "jobs/caf\xC3\xA9";
    test_support::makeFolders(outside);
    test_support::makeFolders(held);
    drives.startFolder = outside;
    startProgram();
    auto* list1 = control<gui::SortedListBox>("Form1", "List1");

    click("Form1", "Command5");
    EXPECT_TRUE(list1->entries().empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& text = messages.shown[0].text;
    EXPECT_NE(text.find(outside), std::string::npos) << text;
    EXPECT_NE(text.find("ANSI code page"), std::string::npos) << text;
    EXPECT_EQ(messages.shown[0].title, gui::kProgramTitle);

    openFolder(control<gui::FolderList>("Form1", "Dir1"), disk / "jobs");
    openFolder(control<gui::FolderList>("Form1", "Dir1"), held);
    click("Form1", "Command5");
    EXPECT_EQ(list1->entries(), std::vector<std::string>{platform::listedForm(style, held)});
    EXPECT_EQ(messages.shown.size(), 1u);
}

}  // namespace
}  // namespace gui_test
