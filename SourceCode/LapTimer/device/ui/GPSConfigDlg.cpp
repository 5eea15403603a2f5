/*
 * Wraps the shared GPS settings view in a resizable dialog and turns its buttons into writes
 * through that view. The opener fills in the connected flag and the device record after
 * construction, and the view reads them when the dialog is initialised. OK and Apply both call
 * writeSettings and differ in what follows: OK closes, Apply reports the outcome and refreshes the
 * view.
 */
#include "GPSConfigDlg.h"

#include "DeviceInfo.h"
#include "GpsConfigView.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>

CGPSConfigDlg::CGPSConfigDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(174), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pView = new CGpsConfigView(this, false);
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    auto* apply = new wxButton(this, IDC_APPLY, langText(285));
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0, wxRIGHT, 6);
    buttons->Add(apply);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pView, 1, wxEXPAND);
    top->Add(new wxStaticLine(this, IDC_LINE), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(top);

    // The two callbacks let the view close the dialog and set its title without knowing the
    // dialog's type.
    m_pView->setEndWindow([this] { EndModal(wxID_OK); });
    m_pView->setCaptionSink([this](const wxString& caption) { SetTitle(caption); });
    Bind(wxEVT_INIT_DIALOG, &CGPSConfigDlg::onInitDialog, this);
    ok->Bind(wxEVT_BUTTON, &CGPSConfigDlg::onOk, this);
    apply->Bind(wxEVT_BUTTON, &CGPSConfigDlg::onApply, this);
}

void CGPSConfigDlg::onInitDialog(wxInitDialogEvent& event)
{
    m_pView->initView(m_bConnected, m_pDeviceInfo);
    // The minimum size is taken only after initView, when the view has its final contents.
    GetSizer()->SetSizeHints(this);
    // Skipping lets the dialog's default initialisation run as well.
    event.Skip();
}

void CGPSConfigDlg::onOk(wxCommandEvent&)
{
    // Only a refused write keeps the dialog open, so the user can correct the entries; with any
    // other outcome it closes.
    if (m_pView->writeSettings(nullptr) != CGpsConfigView::kWriteRefused)
        EndModal(wxID_OK);
}

void CGPSConfigDlg::onApply(wxCommandEvent&)
{
    const CGpsConfigView::WriteOutcome_E outcome = m_pView->writeSettings(nullptr);
    if (outcome == CGpsConfigView::kWriteRefused)
        return;
    // The window stays open after Apply: without a word the user cannot tell whether the
    // logger has the settings now. A failure has been told already, with its cause.
    if (outcome == CGpsConfigView::kWriteTaken || outcome == CGpsConfigView::kWriteStoredOnly)
        wxMessageBox(langText(outcome == CGpsConfigView::kWriteTaken ? 2660 : 2661), "Lapmira",
                     wxOK | wxICON_INFORMATION, this);
    // The Device status shows what the logger holds after the write, not what it held before.
    if (outcome == CGpsConfigView::kWriteTaken)
        m_pView->showLoggerAgain();
    else
        m_pView->showDeviceInfo(m_pView->isConnected(), m_pView->shownRecord());
    m_pView->showLogCriteria();
    m_pView->updateEnableState();
}
