/*
 * Exercises the folder chooser both as a dialog object and through its modal wrapper, over
 * temporary folders made for each test. The first and last tests build the dialog without showing
 * it and drive it through selectPath, reading back the path, the status line and the tree. The
 * middle test runs browseForFolder modally, so the answer must be queued before the call that
 * blocks.
 */
#include "DlgBrowseFolder.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dirctrl.h>
#include <wx/treectrl.h>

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

namespace
{
// Ends the chooser that is about to run modally with the given button.
void answerChooser(int button)
{
    // Queued rather than run here, because no chooser exists yet; the event loop runs the lambda
    // once the chooser is modal.
    wxTheApp->CallAfter([button] {
        for (wxWindow* w : wxTopLevelWindows)
        {
            // The IsModal check passes over other top-level windows, as EndModal is valid only for
            // a dialog that is running modally.
            if (auto* dlg = dynamic_cast<CDlgBrowseFolder*>(w); dlg && dlg->IsModal())
                dlg->EndModal(button);
        }
    });
}
} // namespace

TEST(DlgBrowseFolder, ChooserGivesTheFolderOnOkAndNothingOnCancel)
{
    const std::string root = testenv::makeTempDir("choose");
    const CString initial(plat::utf8ToWide(root));

    CString out = L"previous";
    answerChooser(wxID_CANCEL);
    EXPECT_FALSE(browseForFolder(out, L"Select Folder:", nullptr, nullptr, initial));
    // Cancel clears the caller's earlier value instead of keeping it, yet the initial folder is
    // still remembered.
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(browseInitialFolder(), initial);

    answerChooser(wxID_OK);
    EXPECT_TRUE(browseForFolder(out, L"Select Folder:", nullptr, nullptr, initial));
    EXPECT_EQ(out, initial);
}

TEST(DlgBrowseFolder, ARootIsTheOnlyTopFolderAndNothingOutsideItIsSelected)
{
    const std::string base = testenv::makeTempDir("rooted");
    std::filesystem::create_directories(base + "/root/inner");
    std::filesystem::create_directories(base + "/outside");
    const CString root(plat::utf8ToWide(base + "/root"));
    const CString inner(plat::utf8ToWide(base + "/root/inner"));

    // With no initial folder, the selection starts at the root itself.
    CDlgBrowseFolder dlg(nullptr, L"Select Folder:", CString(), root);
    wxTreeCtrl* tree = dlg.dirCtrl()->GetTreeCtrl();
    wxTreeItemIdValue cookie;
    const wxTreeItemId top = tree->GetFirstChild(dlg.dirCtrl()->GetRootId(), cookie);
    ASSERT_TRUE(top.IsOk());
    EXPECT_EQ(tree->GetItemText(top), "root");
    EXPECT_FALSE(tree->GetNextSibling(top).IsOk()) << "only the root folder at the top";
    EXPECT_EQ(dlg.selectedPath(), root);

    dlg.selectPath(inner);
    EXPECT_EQ(dlg.selectedPath(), inner);
    dlg.selectPath(CString(plat::utf8ToWide(base + "/outside")));
    EXPECT_EQ(dlg.selectedPath(), inner);
    // This path begins with the root's text but resolves outside it, so a plain prefix comparison
    // would wrongly accept it.
    dlg.selectPath(CString(plat::utf8ToWide(base + "/root/../outside")));
    EXPECT_EQ(dlg.selectedPath(), inner);

    // An initial folder outside the root opens the chooser at the root.
    CDlgBrowseFolder outside(nullptr, L"Select Folder:", CString(plat::utf8ToWide(base + "/outside")), root);
    EXPECT_EQ(outside.selectedPath(), root);
}
