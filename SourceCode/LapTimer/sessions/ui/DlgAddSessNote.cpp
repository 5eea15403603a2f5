/*
 * A modal form with a one-line racer field and a multi-line note, both prefilled from texts the
 * caller owns. The dialog keeps only pointers to those texts and writes them in onOk, so they must
 * outlive it, and closing it any other way changes nothing.
 */
#include "DlgAddSessNote.h"

#include "LangString.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CDlgAddSessNote::CDlgAddSessNote(CString* driver, CString* note, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Lapmira"), m_pDriver(driver), m_pNoteText(note)
{
    auto* racerLabel = new wxStaticText(this, IDC_RACER_LABEL, langText(997) + wxString(L"\uFF1A"));
    // A null pointer gives an empty edit box, and whatever is typed there is dropped in onOk.
    m_pRacer = new wxTextCtrl(this, IDC_RACER, driver ? wxString(driver->GetString()) : wxString(),
                              wxDefaultPosition, wxSize(260, -1));
    auto* noteLabel = new wxStaticText(this, IDC_NOTE_LABEL, langText(995));
    m_pNote = new wxTextCtrl(this, IDC_NOTE, note ? wxString(note->GetString()) : wxString(), wxDefaultPosition,
                             wxSize(320, 100), wxTE_MULTILINE | wxVSCROLL);
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));

    auto* racerRow = new wxBoxSizer(wxHORIZONTAL);
    racerRow->Add(racerLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    racerRow->Add(m_pRacer, 1);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(racerRow, 0, wxEXPAND | wxALL, 10);
    top->Add(noteLabel, 0, wxLEFT | wxRIGHT, 10);
    top->Add(m_pNote, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    ok->Bind(wxEVT_BUTTON, &CDlgAddSessNote::onOk, this);
    // Return in the racer field presses OK; in the multi-line note it starts a new line.
    ok->SetDefault();
    m_pRacer->SetFocus();
}

// The event is not skipped, so wxDialog's own OK handling does not run and this method must end
// the dialog itself. Both texts are stored first, so the caller finds them filled when ShowModal
// returns.
void CDlgAddSessNote::onOk(wxCommandEvent&)
{
    if (m_pDriver)
        *m_pDriver = CString(m_pRacer->GetValue().ToStdWstring());
    if (m_pNoteText)
        *m_pNoteText = CString(m_pNote->GetValue().ToStdWstring());
    EndModal(wxID_OK);
}
