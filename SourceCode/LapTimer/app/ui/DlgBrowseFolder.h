#pragma once
// The folder chooser: a tree of the file system's folders with a status line that shows the
// selected path, opened at an initial folder.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

class wxGenericDirCtrl;
class wxStaticText;
class wxTreeEvent;

class CDlgBrowseFolder : public wxDialog
{
public:
    // `initial` may be empty (the tree starts at the home folder then).
    CDlgBrowseFolder(wxWindow* owner, const CString& title, const CString& initial);

    CString selectedPath() const;
    void selectPath(const CString& path);
    wxString statusText() const;

private:
    void browseFolderCallback(wxTreeEvent& event);
    void showStatus();

    wxGenericDirCtrl* m_pDirCtrl = nullptr;
    wxStaticText* m_pStatus = nullptr;
};

// The initial folder of the chooser being shown (one dialog at a time, GUI thread).
CString& browseInitialFolder();

// Shows the chooser; true with `out` set when a folder was chosen, false (and `out` empty)
// on cancel. `root` is accepted for the callers' sake: the tree always shows the whole
// file system.
bool browseForFolder(CString& out, const CString& title, wxWindow* owner, const wchar_t* root,
                     const wchar_t* initial);
