#include "DlgBrowseFolder.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/dirctrl.h>

#include <filesystem>

TEST(DlgBrowseFolder, OpensAtTheInitialFolderAndShowsTheSelectionInItsStatusLine)
{
    const std::string root = testenv::makeTempDir("browse");
    std::filesystem::create_directories(root + "/a/b");
    const CString initial(plat::utf8ToWide(root + "/a/b"));

    CDlgBrowseFolder dlg(nullptr, L"Select Folder:", initial);
    EXPECT_EQ(dlg.GetTitle(), wxString(L"Select Folder:"));
    EXPECT_EQ(dlg.selectedPath(), initial);
    EXPECT_EQ(dlg.statusText(), wxString(initial.GetString()));

    const CString parent(plat::utf8ToWide(root + "/a"));
    dlg.selectPath(parent);
    EXPECT_EQ(dlg.selectedPath(), parent);
    EXPECT_EQ(dlg.statusText(), wxString(parent.GetString()));
}
