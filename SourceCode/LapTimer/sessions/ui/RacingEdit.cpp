#include "RacingEdit.h"

#include "BrowserServices.h"
#include "SessListDb.h"
#include "hxlNotifyRegistry.h"

CRacingEdit::CRacingEdit(wxWindow* parent, wxWindowID id, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
      m_pSessListDb(CSessListDb::getInstance())
{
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
    if (m_nKind == 1 && text != current->driver)
    {
        m_pSessListDb->updateDriver(text, 0);
        getAppNotifyRegistry().broadcast(-1, kNotifyDriverEdited, nullptr);
    }
    else if (m_nKind == 2 && text != current->desc)
    {
        m_pSessListDb->updateDesc(text, 0);
        getAppNotifyRegistry().broadcast(-1, kNotifyNoteEdited, nullptr);
    }
}
