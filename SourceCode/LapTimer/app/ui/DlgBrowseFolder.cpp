#include "DlgBrowseFolder.h"

#include <wx/dirctrl.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

CDlgBrowseFolder::CDlgBrowseFolder(wxWindow* owner, const CString& title, const CString& initial)
    : wxDialog(owner, wxID_ANY, wxString(title.GetString()), wxDefaultPosition, wxSize(420, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    const wxString start = initial.IsEmpty() ? wxGetHomeDir() : wxString(initial.GetString());
    m_pDirCtrl = new wxGenericDirCtrl(this, wxID_ANY, start, wxDefaultPosition, wxDefaultSize,
                                      wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL | wxSUNKEN_BORDER);
    m_pStatus = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_MIDDLE);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pDirCtrl, 1, wxEXPAND | wxALL, 8);
    sizer->Add(m_pStatus, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);

    m_pDirCtrl->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, &CDlgBrowseFolder::browseFolderCallback, this);
    if (!initial.IsEmpty())
        selectPath(initial);
    showStatus();
}

CString CDlgBrowseFolder::selectedPath() const
{
    return CString(m_pDirCtrl->GetPath().ToStdWstring());
}

void CDlgBrowseFolder::selectPath(const CString& path)
{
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

bool browseForFolder(CString& out, const CString& title, wxWindow* owner, const wchar_t*,
                     const wchar_t* initial)
{
    browseInitialFolder() = initial ? initial : L"";
    CDlgBrowseFolder dlg(owner, title, browseInitialFolder());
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
