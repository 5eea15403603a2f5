/*
 * Writes each change of the text into the current session's racer or note and tells the listeners,
 * or puts the stored text back when the list refuses it. The kind decides which field is meant;
 * until setKind gives 1 or 2, nothing is written.
 */
#include "RacingEdit.h"

#include "BrowserServices.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "hxlNotifyRegistry.h"

#include <wx/msgdlg.h>

namespace
{
// "The change was not saved: the session list could not be written (%s). ..."
constexpr int kChangeNotSavedText = 2908;
} // namespace

CRacingEdit::CRacingEdit(wxWindow* parent, wxWindowID id, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
      m_pSessListDb(CSessListDb::getInstance())
{
    // wxEVT_TEXT follows typing and SetValue but not ChangeValue, so text put in with ChangeValue
    // does not reach the store.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnChange(); });
}

void CRacingEdit::OnEnChange()
{
    if (!m_pSessListDb)
        return;
    SessList_S* current = m_pSessListDb->getCurSession();
    if (!current)
        return;
    const CString text(GetValue().wc_str());
    // Equal text is neither written nor announced.
    if (m_nKind == 1 && text != current->driver)
    {
        // The old value is copied before the update, so that refuseEdit can restore the record
        // even if the update has already altered it.
        const CString before = current->driver;
        if (!m_pSessListDb->updateDriver(text, 0))
            return refuseEdit(current->driver, before);
        getAppNotifyRegistry().broadcast(-1, kNotifyDriverEdited, nullptr);
    }
    else if (m_nKind == 2 && text != current->desc)
    {
        const CString before = current->desc;
        if (!m_pSessListDb->updateDesc(text, 0))
            return refuseEdit(current->desc, before);
        getAppNotifyRegistry().broadcast(-1, kNotifyNoteEdited, nullptr);
    }
}

void CRacingEdit::refuseEdit(CString& field, const CString& stored)
{
    // The field and the record show what the list holds, not text that would be lost unsaid.
    field = stored;
    // SetValue would raise wxEVT_TEXT and lead back into OnEnChange; ChangeValue does not.
    ChangeValue(wxString(stored.str()));
    wxMessageBox(
        wxString(sessionListWriteFailureText(kChangeNotSavedText, m_pSessListDb->lastWriteErrno()).str()),
        L"Lapmira", wxOK | wxICON_ERROR, this);
}
