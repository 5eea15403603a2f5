/*
 * Shows a modal prompt for a track name and closes it with OK only once CUserTrackNaming has
 * accepted the text. A refusal returns from the OK handler, so the dialog stays open with the text
 * as typed. The caller's string is read once to fill the edit box and written once on acceptance,
 * so Cancel leaves it alone.
 */
#include "DlgUserTrackName.h"

#include "GuiServices.h"
#include "LocalTrackDb.h"
#include "SessListDb.h"
#include "TrackDialogText.h"
#include "UserTrackManager.h"
#include "UserTrackNaming.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CDlgUserTrackName::CDlgUserTrackName(CString* name, bool creating, const CString& dataFolder,
                                     wxWindow* parent)
    : wxDialog(parent, wxID_ANY, trackDialogText(783)), m_pName(name), m_bCreating(creating),
      m_strDataFolder(dataFolder)
{
    auto* label = new wxStaticText(this, IDC_LABEL, trackDialogText(783) + " :");
    m_pEdit = new wxTextCtrl(this, IDC_NAME, name ? wxString(name->GetString()) : wxString(),
                             wxDefaultPosition, wxSize(300, -1));
    auto* ok = new wxButton(this, wxID_OK, trackDialogText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, trackDialogText(91));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    buttons->AddStretchSpacer();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_pEdit, 0, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    ok->SetDefault();
    // onOk does not skip the event, so wxDialog's own OK handling, which would close the dialog,
    // does not run. Closing on OK is left to the EndModal call in onOk.
    ok->Bind(wxEVT_BUTTON, &CDlgUserTrackName::onOk, this);
    m_pEdit->SetFocus();
}

void CDlgUserTrackName::onOk(wxCommandEvent&)
{
    CUserTrackNaming naming(CLocalTrackDb::getInstance(), m_strDataFolder);
    CString accepted;
    // The result lands in a local first, so a refused name does not reach the caller's string.
    switch (naming.accept(CString(m_pEdit->GetValue().ToStdWstring()), m_bCreating, &accepted))
    {
    // An empty name is refused without a message.
    case UserTrackName_E::empty:
        return;
    case UserTrackName_E::exists:
        guiServices().messageBox(CString(trackDialogText(782).ToStdWstring()), kGuiMessageInformation);
        return;
    case UserTrackName_E::notCreated:
        // The error number is asked of the same naming object that made the attempt.
        guiServices().messageBox(userTrackFailureText(UserTrackChange_E::created,
                                                      CString(m_pEdit->GetValue().ToStdWstring()),
                                                      CLocalTrackDb::getInstance(), CSessListDb::getInstance(),
                                                      m_strDataFolder, naming.writeError()),
                                 kGuiMessageError);
        return;
    case UserTrackName_E::accepted:
        // A null name is allowed: the box then starts empty and the caller learns only that OK was
        // given.
        if (m_pName)
            *m_pName = accepted;
        EndModal(wxID_OK);
        return;
    }
}

bool runUserTrackNameDialog(CString* name, bool creating, const CString& dataFolder, wxWindow* parent)
{
    // ShowModal blocks until the dialog ends, so it can live on the stack; `name` must stay valid
    // until then.
    CDlgUserTrackName dlg(name, creating, dataFolder, parent);
    return dlg.ShowModal() == wxID_OK;
}
