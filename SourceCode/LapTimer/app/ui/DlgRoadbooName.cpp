/*
 * Lets the user edit one roadbook name and stores it on OK. The dialog works on its own copy of
 * the session and does the saving itself, so the installed command ignores the result of
 * ShowModal.
 */
#include "DlgRoadbooName.h"

#include "FrameDialogHost.h"
#include "GuiServices.h"
#include "RoadbookNameFile.h"
#include "SessPackageFormat.h"
#include "TrackCommandUi.h"
#include "WriteFailure.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CDlgRoadbooName::CDlgRoadbooName(const SessList_S* session, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(783))
{
    if (session)
    {
        // Copied, so the dialog does not depend on the caller's pointer after construction.
        m_session = *session;
        m_bHasSession = true;
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, kIdLabel, langText(783) + " :"), 0, wxALL, 8);
    m_pName = new wxTextCtrl(
        this, kIdName, m_bHasSession ? wxString(getRoadbookName(m_session.sName).GetString()) : wxString());
    top->Add(m_pName, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, langText(91)), 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    ok->SetDefault();
    ok->Bind(wxEVT_BUTTON, &CDlgRoadbooName::onOk, this);
    SetSizer(top);
    // Set before Fit, which would otherwise shrink the window to its few controls. The size is in
    // dialog units and so follows the font.
    SetMinClientSize(ConvertDialogToPixels(wxSize(187, 71)));
    Fit();
    m_pName->SetFocus();
}

void CDlgRoadbooName::onOk(wxCommandEvent&)
{
    // The dialog closes all the same; a name the file could not take is said with its cause.
    int err = 0;
    // The message needs both a failed save and an error code; a refusal that leaves err at 0
    // closes silently.
    if (m_bHasSession && !applyRoadbookName(m_session, CString(m_pName->GetValue().ToStdWstring()), &err) && err)
        guiServices().messageBox(fileWriteFailureText(roadbookNamePath(m_session.sName), err), kGuiMessageError);
    // The event is not skipped, so wxDialog's own OK handling does not run and the dialog has to
    // be ended here.
    EndModal(wxID_OK);
}

void installRoadbookNameDialog(TrackCommandServices_S& tracks)
{
    tracks.editRoadbookName = [](frameDialogHost_V& frame, const SessList_S& session) {
        CDlgRoadbooName dlg(&session, frame.dialogParent());
        dlg.ShowModal();
    };
}
