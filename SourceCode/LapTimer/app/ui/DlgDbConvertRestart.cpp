/*
 * Counts down in large digits and then ends the dialog with OK. The timer drives onCountdownTick,
 * and both the last tick and the button go through close, so the caller gets the same result
 * either way.
 */
#include "DlgDbConvertRestart.h"

#include "LangString.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CDlgDbConvertRestart::CDlgDbConvertRestart(wxWindow* parent)
    : wxDialog(parent, IDD, wxString("Lapmira"), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      m_timer(this, kTimerCountdown)
{
    CString message;
    loadLangString(1050, message);
    CString button;
    loadLangString(1051, button);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pMessage = new wxStaticText(this, IDC_MESSAGE, wxString(message.GetString()));
    sizer->Add(m_pMessage, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 12);
    m_pCountdown = new wxStaticText(this, IDC_COUNTDOWN, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    // A font like the dialog's, 100 pixels high.
    wxFont big = GetFont();
    big.SetPixelSize(wxSize(0, 100));
    m_pCountdown->SetFont(big);
    // The label starts empty and does not resize itself, so room for two wide digits is reserved
    // now; otherwise the fitted dialog would have no place for them.
    m_pCountdown->SetMinSize(wxSize(m_pCountdown->GetTextExtent("10").x * 2, m_pCountdown->GetCharHeight()));
    sizer->Add(m_pCountdown, 0, wxALL | wxEXPAND, 8);
    auto* restart = new wxButton(this, wxID_OK, wxString(button.GetString()));
    restart->SetDefault();
    sizer->Add(restart, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 12);
    SetSizerAndFit(sizer);
    CentreOnParent();

    Bind(wxEVT_TIMER, &CDlgDbConvertRestart::onTimer, this, kTimerCountdown);
    Bind(wxEVT_BUTTON, &CDlgDbConvertRestart::onRestartNow, this, wxID_OK);
    // Without a timer the dialog stays open, and the button still ends it.
    if (!m_timer.Start(kTickMs))
        wxMessageBox("Error: SetTimer TIMER_COUTDOWN failed...", "Lapmira", wxOK | wxICON_ERROR, this);
}

CDlgDbConvertRestart::~CDlgDbConvertRestart()
{
    m_timer.Stop();
}

void CDlgDbConvertRestart::onCountdownTick()
{
    // Tested before the number is shown, so 0 stays visible for a full tick. From 10, the first
    // tick at 950 ms shows 10, the eleventh at 10.45 s shows 0 and leaves -1, and the twelfth at
    // 11.4 s closes.
    if (m_nCountdown < 0)
    {
        close();
        return;
    }
    m_pCountdown->SetLabel(wxString::Format("%d", m_nCountdown));
    --m_nCountdown;
}

void CDlgDbConvertRestart::onTimer(wxTimerEvent&)
{
    onCountdownTick();
}

void CDlgDbConvertRestart::onRestartNow(wxCommandEvent&)
{
    close();
}

void CDlgDbConvertRestart::close()
{
    // Stopped first, so that no further tick arrives for a dialog that has ended.
    m_timer.Stop();
    // EndModal is valid only inside ShowModal; a dialog shown without it is just hidden.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}
