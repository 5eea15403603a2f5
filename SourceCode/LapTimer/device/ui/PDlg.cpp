/*
 * Builds and updates the wait window. createWindow makes the controls and has initDialog fill them
 * from the stored texts; the setters then change single controls and do nothing while those do not
 * exist. The button, the close box and Escape all end in OnBnClickedCancel, which records the wish
 * and tells the handler but leaves the window open.
 */
#include "PDlg.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace
{
constexpr int kDefaultRange = 100;
}

CPDlg::CPDlg(wxWindow* parent) : m_strCaption(L"Please wait..."), m_strButton(L"Cancel"), m_pOwner(parent) {}

bool CPDlg::createWindow()
{
    // A second call succeeds without touching the texts or the bar; initDialog is the way to reset
    // a window that exists.
    if (m_bCreated)
        return true;
    if (!Create(m_pOwner, IDD, _("Please wait..."), wxDefaultPosition, wxDefaultSize,
                wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER))
        return false;
    m_bCreated = true;

    // Dialog units depend on the window's font, so the controls are sized after Create. Without
    // automatic resizing a changed text leaves the layout as it is.
    m_pLine1 =
        new wxStaticText(this, kIdLine1, wxEmptyString, wxDefaultPosition,
                         ConvertDialogToPixels(wxSize(268, 11)), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_pLine2 = new wxStaticText(this, kIdLine2, wxEmptyString, wxDefaultPosition,
                                ConvertDialogToPixels(wxSize(268, 19)), wxST_NO_AUTORESIZE);
    m_pProgress = new wxGauge(this, kIdProgress, kDefaultRange, wxDefaultPosition,
                              ConvertDialogToPixels(wxSize(268, 14)));
    m_pButton =
        new wxButton(this, kIdCancel, L"Cancel", wxDefaultPosition, ConvertDialogToPixels(wxSize(63, 15)));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int gap = ConvertDialogToPixels(wxSize(7, 3)).x;
    sizer->Add(m_pLine1, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    sizer->Add(m_pLine2, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    sizer->Add(m_pProgress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    sizer->AddStretchSpacer();
    sizer->Add(m_pButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, gap);
    SetSizerAndFit(sizer);
    // The fitted size becomes the smallest one the resize border allows.
    SetMinSize(GetSize());

    // The button is the dialog's default command, so Enter counts as a Cancel click; Escape
    // clicks it too while it is shown. A click never ends the dialog.
    SetDefaultItem(m_pButton);
    SetEscapeId(kIdCancel);
    m_pButton->Bind(wxEVT_BUTTON, &CPDlg::OnBnClickedCancel, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPDlg::onClose, this);
    CentreOnScreen();
    // Needs m_bCreated and all four controls, so it comes last.
    initDialog();
    return true;
}

void CPDlg::initDialog()
{
    if (!m_bCreated)
        return;
    // An empty stored text leaves the control as it was, so on a reused window the earlier text
    // stays.
    if (!m_strCaption.IsEmpty())
        SetTitle(m_strCaption == m_strLine1 ? wxString() : wxString(m_strCaption.GetString()));
    if (!m_strButton.IsEmpty())
        m_pButton->SetLabel(m_strButton.GetString());
    if (!m_strLine1.IsEmpty())
        m_pLine1->SetLabel(m_strLine1.GetString());
    if (!m_strLine2.IsEmpty())
        m_pLine2->SetLabel(m_strLine2.GetString());
    m_pProgress->SetRange(kDefaultRange);
    m_pProgress->SetValue(0);
}

wxStaticText* CPDlg::lineLabel(int line) const
{
    // Null for other line numbers and before the window exists; setLineText relies on both.
    return line == 1 ? m_pLine1 : line == 2 ? m_pLine2 : nullptr;
}

void CPDlg::showCancelButton(bool show)
{
    if (m_pButton && m_pButton->IsShown() != show)
        m_pButton->Show(show);
}

void CPDlg::setLineText(int line, const CString& text)
{
    // Comparing first spares a repaint when the same text is sent again.
    if (wxStaticText* label = lineLabel(line); label && label->GetLabel() != text.GetString())
        label->SetLabel(text.GetString());
}

void CPDlg::setProgress(int pos, int maximum)
{
    if (!m_pProgress)
        return;
    if (maximum <= 0)
    {
        m_pProgress->SetRange(kDefaultRange);
        m_pProgress->SetValue(0);
        return;
    }
    // The range goes first, so that a position above the old range fits. With a maximum of 100,
    // position 150 shows 100 and -5 shows 0.
    m_pProgress->SetRange(maximum);
    m_pProgress->SetValue(pos < 0 ? 0 : pos > maximum ? maximum : pos);
}

// The event is not skipped: wxDialog's own handler would end the dialog for its escape button.
void CPDlg::OnBnClickedCancel(wxCommandEvent&)
{
    m_bCancelled = true;
    // m_strButton may have changed since the button was labelled, so a click can switch the label
    // to a new text.
    m_pButton->SetLabel(m_strButton.GetString());
    if (m_onCancel)
        m_onCancel();
}

void CPDlg::onClose(wxCloseEvent& event)
{
    // The close box and Escape ask what the Cancel button asks; the work ends the window.
    if (!event.CanVeto())
    {
        event.Skip();
        return;
    }
    event.Veto();
    // While the button is hidden, closing has no effect at all.
    if (m_pButton && m_pButton->IsShown())
    {
        wxCommandEvent click(wxEVT_BUTTON, kIdCancel);
        OnBnClickedCancel(click);
    }
}
