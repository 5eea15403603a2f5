/*
 * Shows a folder tree, optionally limited to one root, and returns the folder picked. Paths are
 * brought to a canonical form before they are compared with the root, and this check guards both
 * the starting folder and later calls of selectPath. A change of selection in the tree updates the
 * status line. browseForFolder wraps the dialog for callers that want a plain yes or no and a
 * path.
 */
#include "DlgBrowseFolder.h"

#include <wx/dirctrl.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

namespace
{
// A folder tree whose only top item is the root folder, when one is given.
class CRootedDirCtrl : public wxGenericDirCtrl
{
public:
    CRootedDirCtrl(wxWindow* parent, const wxString& root, const wxString& start) : m_root(root)
    {
        // Created here rather than by the base constructor, so the tree's sections come from
        // this class's SetupSections.
        Create(parent, wxID_ANY, start, wxDefaultPosition, wxDefaultSize,
               wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL | wxSUNKEN_BORDER);
    }

    // Called by the base class while Create runs, so m_root must be set by then; the constructor's
    // initialiser list sees to that.
    void SetupSections() override
    {
        if (m_root.empty())
        {
            wxGenericDirCtrl::SetupSections();
            return;
        }
        wxFileName name = wxFileName::DirName(m_root);
        // The label is the last part of the path: "/data/tracks" is shown as "tracks". The root
        // "/" has no parts and is shown as it is.
        const wxString label = name.GetDirCount() > 0 ? name.GetDirs().Last() : m_root;
        AddSection(m_root, label, 0);
    }

private:
    wxString m_root;
};

// The folder itself or a folder below it; both already in canonical form.
bool isWithin(const wxString& path, const wxString& root)
{
    // An empty root means no limit.
    if (root.empty())
        return true;
    if (path == root)
        return true;
    // The closing slash keeps out siblings that merely begin alike: with root "/data/tracks",
    // "/data/tracks2" does not match "/data/tracks/". A root of "/" already ends in one and must
    // not get a second.
    const wxString prefix = root.EndsWith("/") ? root : root + "/";
    return path.StartsWith(prefix);
}

wxString canonicalFolder(const wxString& path)
{
    if (path.empty())
        return path;
    wxFileName name = wxFileName::DirName(path);
    // Works on the text of the path: "/data/tracks/../maps" becomes "/data/maps", so dots cannot
    // lead out of the root unnoticed. Symbolic links are not resolved.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    wxString text = name.GetPath();
    // A folder that was given must not come out empty, since isWithin would read an empty root as
    // no limit.
    return text.empty() ? wxString("/") : text;
}
} // namespace

CDlgBrowseFolder::CDlgBrowseFolder(wxWindow* owner, const CString& title, const CString& initial,
                                   const CString& root)
    : wxDialog(owner, wxID_ANY, wxString(title.GetString()), wxDefaultPosition, wxSize(420, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_root(canonicalFolder(wxString(root.GetString())))
{
    wxString start = initial.IsEmpty() ? wxGetHomeDir() : wxString(initial.GetString());
    // Can only be true with a root set. With root "/data", no initial folder and the home
    // "/home/me", the tree starts at "/data".
    if (!isWithin(canonicalFolder(start), m_root))
        start = m_root;
    m_pDirCtrl = new CRootedDirCtrl(this, m_root, start);
    m_pStatus = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_MIDDLE);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pDirCtrl, 1, wxEXPAND | wxALL, 8);
    sizer->Add(m_pStatus, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);

    m_pDirCtrl->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, &CDlgBrowseFolder::browseFolderCallback, this);
    // The home folder is just a starting point and is not selected explicitly; a given initial
    // folder or the root is. An initial folder outside the root is refused by selectPath, and the
    // tree stays at its start.
    if (!initial.IsEmpty())
        selectPath(initial);
    else if (!m_root.empty())
        selectPath(CString(m_root.ToStdWstring()));
    showStatus();
}

CString CDlgBrowseFolder::selectedPath() const
{
    return CString(m_pDirCtrl->GetPath().ToStdWstring());
}

void CDlgBrowseFolder::selectPath(const CString& path)
{
    if (!isWithin(canonicalFolder(wxString(path.GetString())), m_root))
        return;
    m_pDirCtrl->SetPath(wxString(path.GetString()));
    showStatus();
}

wxString CDlgBrowseFolder::statusText() const
{
    return m_pStatus->GetLabel();
}

void CDlgBrowseFolder::browseFolderCallback(wxTreeEvent& event)
{
    showStatus();
    event.Skip();
}

void CDlgBrowseFolder::showStatus()
{
    const wxString path = m_pDirCtrl->GetPath();
    // Only real folders have a path to show.
    if (!path.empty() && wxFileName::DirExists(path))
        m_pStatus->SetLabel(path);
}

CString& browseInitialFolder()
{
    static CString folder;
    return folder;
}

bool browseForFolder(CString& out, const CString& title, wxWindow* owner, const wchar_t* root,
                     const wchar_t* initial)
{
    // The shared value is overwritten at each call, so a null initial folder also clears what the
    // previous chooser left.
    browseInitialFolder() = initial ? initial : L"";
    CDlgBrowseFolder dlg(owner, title, browseInitialFolder(), CString(root ? root : L""));
    if (dlg.ShowModal() != wxID_OK)
    {
        out.Empty();
        return false;
    }
    const CString chosen = dlg.selectedPath();
    if (chosen.IsEmpty() || !wxFileName::DirExists(wxString(chosen.GetString())))
        return false;
    out = chosen;
    return true;
}
