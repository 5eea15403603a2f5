#pragma once
// The folder chooser: a tree of the file system's folders (or of one root folder and what lies
// below it) with a status line that shows the selected path, opened at an initial folder.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

class wxGenericDirCtrl;
class wxStaticText;
class wxTreeEvent;

class CDlgBrowseFolder : public wxDialog
{
public:
    // `initial` may be empty (the tree starts at the home folder, or at the root, then). A
    // non-empty `root` is the only top folder of the tree: nothing outside it can be chosen.
    CDlgBrowseFolder(wxWindow* owner, const CString& title, const CString& initial,
                     const CString& root = CString());

    CString selectedPath() const;
    // A path outside the root is not selected.
    void selectPath(const CString& path);
    wxGenericDirCtrl* dirCtrl() const { return m_pDirCtrl; }
    wxString statusText() const;

private:
    void browseFolderCallback(wxTreeEvent& event);
    void showStatus();

    wxGenericDirCtrl* m_pDirCtrl = nullptr;
    wxStaticText* m_pStatus = nullptr;
    wxString m_root;
};

// The initial folder of the chooser being shown (one dialog at a time, GUI thread).
CString& browseInitialFolder();

// Shows the chooser; true with `out` set when a folder was chosen, false (and `out` empty)
// on cancel. With a `root` the tree shows only that folder and its subfolders.
bool browseForFolder(CString& out, const CString& title, wxWindow* owner, const wchar_t* root,
                     const wchar_t* initial);
