/*
 * Builds the record page and links its grid, edit fields and buttons to the session database.
 * Input arrives on three paths: button clicks act on the grid's selected sessions, a restarting
 * timer applies the search text, and notices from the rest of the program switch the session,
 * language or tree node shown. The page keeps a raw pointer to the current session and fetches it
 * again when a selection notice arrives. Longer work such as removing and uploading is done by
 * free functions, and the page supplies the dialogs and broadcasts the changes.
 */
#include "DlgRecordList.h"

#include "BrowserBitmaps.h"
#include "HttpMethod.h"
#include "LangString.h"
#include "MessageBoxStyles.h"
#include "PDlgThread.h"
#include "RacingEdit.h"
#include "RecordListActions.h"
#include "RecordListGrid.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "hxlNotifyRegistry.h"


#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{
wxString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

// A message box with the program's styles and answers.
int messageBoxOf(wxWindow* parent, const CString& text, unsigned style)
{
    long wxStyle = 0;
    // The low four bits of the style choose the buttons and the next four the icon. A button value
    // not listed gets a plain OK, and an icon value not listed gets no icon.
    switch (style & 0xF)
    {
    case kMbOkCancel:
        wxStyle = wxOK | wxCANCEL;
        break;
    case kMbYesNo:
        wxStyle = wxYES_NO;
        break;
    case kMbYesNoCancel:
        wxStyle = wxYES_NO | wxCANCEL;
        break;
    default:
        wxStyle = wxOK;
        break;
    }
    switch (style & 0xF0)
    {
    case kMbIconError:
        wxStyle |= wxICON_ERROR;
        break;
    case kMbIconQuestion:
        wxStyle |= wxICON_QUESTION;
        break;
    case kMbIconWarning:
        wxStyle |= wxICON_WARNING;
        break;
    case kMbIconInformation:
        wxStyle |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    // wxMessageBox answers with wxOK, wxYES and the like, which are turned back into the program's
    // own ids. Anything else counts as Cancel.
    switch (wxMessageBox(wxString(text.GetString()), "Lapmira", wxStyle, parent))
    {
    case wxOK:
        return kIdOk;
    case wxYES:
        return kIdYes;
    case wxNO:
        return kIdNo;
    default:
        return kIdCancel;
    }
}
} // namespace

CDlgRecordList::CDlgRecordList(wxWindow* parent, browserFrame_V& frame, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN, name),
      m_frame(frame), m_pSessListDb(CSessListDb::getInstance()), m_searchTimer(this, kSearchTimerId)
{
    // Without a database there is no current session either. The methods that need one of them
    // test for null first.
    m_pCurSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });

    SetBackgroundColour(wxColour(217, 222, 231));
    m_pGrid = new CRecordListGrid(this, kIdGrid, frame);
    m_pRacerLabel = new wxStaticText(this, kIdRacerLabel, wxEmptyString);
    m_pRacer = new CRacingEdit(this, kIdRacer, 0);
    m_pNoteLabel = new wxStaticText(this, kIdNoteLabel, wxEmptyString);
    m_pNote = new CRacingEdit(this, kIdNote, wxTE_MULTILINE);
    auto* picture = new wxStaticBitmap(this, kIdPicture, browserBitmap(734));
    m_pSearch = new wxTextCtrl(this, kIdSearch, wxEmptyString);
    m_pHint = new wxStaticText(this, kIdHint, wxEmptyString);
    m_pUpload = new wxButton(this, kIdUpload, wxEmptyString);
    m_pExport = new wxButton(this, kIdExport, wxEmptyString);
    m_pRemove = new wxButton(this, kIdRemove, wxEmptyString);

    auto* edits = new wxFlexGridSizer(2, 4, 4);
    edits->AddGrowableCol(1, 1);
    edits->AddGrowableRow(1, 1);
    edits->Add(m_pRacerLabel, 0, wxALIGN_CENTER_VERTICAL);
    edits->Add(m_pRacer, 1, wxEXPAND);
    edits->Add(m_pNoteLabel, 0, wxALIGN_TOP);
    edits->Add(m_pNote, 1, wxEXPAND);
    auto* search = new wxBoxSizer(wxHORIZONTAL);
    search->Add(picture, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    search->Add(m_pSearch, 1, wxEXPAND);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(search, 0, wxEXPAND);
    side->Add(m_pHint, 0, wxEXPAND | wxBOTTOM, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pUpload, 1, wxRIGHT, 4);
    buttons->Add(m_pExport, 1, wxRIGHT, 4);
    buttons->Add(m_pRemove, 1);
    side->Add(buttons, 0, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(edits, 4, wxEXPAND | wxRIGHT, 8);
    bottom->Add(side, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pGrid, 1, wxEXPAND);
    top->Add(bottom, 0, wxEXPAND | wxALL, 4);
    SetSizer(top);

    loadTexts();
    m_pRacer->setKind(1);
    m_pNote->setKind(2);
    m_pRemove->SetForegroundColour(wxColour(255, 0, 0));
    // The services are optional callbacks, so each is tested before it is called. Login counts as
    // off only when the web client is present and userLoginEnabled is missing or returns false;
    // with no web client, the button depends on uploadSession alone.
    const BrowserServices_S& web = m_frame.services();
    const bool loginOff =
        web.webClientPresent && web.webClientPresent() && (!web.userLoginEnabled || !web.userLoginEnabled());
    if (!web.uploadSession || loginOff)
        m_pUpload->Disable();
    // Gives the timer its starting value, so the first tick finds no change and does not refresh
    // the grid.
    m_strLastSearch = CString(m_pSearch->GetValue().wc_str());

    m_pUpload->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedBtnUploadSession(); });
    m_pExport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedBtnExportSession(); });
    m_pRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedBtnRemoveSession(); });
    m_pNote->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        OnEnSetfocusEditNote();
    });
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); }, kSearchTimerId);
    // If no timer can be had, the user is told and the grid gets no owner panel.
    if (!m_searchTimer.Start(500))
        wxMessageBox("Error: SetTimer failed...");
    else
        m_pGrid->setOwnerPanel(this);
}

// The grid is a child window and is destroyed by the base class after this part of the panel is
// gone, so its pointer back has to be cleared here. The timer and the notices call into this
// object too and are ended first.
CDlgRecordList::~CDlgRecordList()
{
    m_searchTimer.Stop();
    m_pGrid->setOwnerPanel(nullptr);
    m_notices.unsubscribe();
}

// Runs at construction and again on each language change, so texts that depend on the language
// belong here and not in the constructor.
void CDlgRecordList::loadTexts()
{
    m_pRacerLabel->SetLabel(langText(997) + wxString(L"\uFF1A"));
    m_pNoteLabel->SetLabel(langText(699) + wxString(L"\uFF1A"));
    m_pUpload->SetLabel(langText(980));
    m_pExport->SetLabel(langText(795));
    m_pRemove->SetLabel(langText(674));
    m_pHint->SetLabel(langText(832));
    // An empty note shows a hint, which has to change language as well; a note the user wrote is
    // left alone.
    if (m_pCurSession && m_pCurSession->desc.IsEmpty())
        m_pNote->ChangeValue(langText(700));
    // The labels and buttons take the room their texts need in the new language.
    Layout();
}

// The widths and the sort state are saved before the refresh, and the search text is read from the
// box now, so a reload can apply text that the timer has not yet seen.
void CDlgRecordList::reloadRecords()
{
    const CString search(m_pSearch->GetValue().wc_str());
    m_pGrid->saveColumnWidths(false);
    m_pGrid->saveSortState(false);
    m_pGrid->refreshRecords(search);
}

void CDlgRecordList::saveGridState()
{
    m_pGrid->saveSortState(false);
    m_pGrid->saveColumnWidths(false);
}

void CDlgRecordList::updateUploadButton()
{
    // The conditions are checked in order, so the selection is examined only if an upload service
    // exists.
    if (!m_pSessListDb)
        return;
    // Without the web upload installed the button could only do nothing.
    m_pUpload->Enable(m_frame.services().uploadSession &&
                      allSessionsUploadable(*m_pSessListDb, m_pGrid->selectedSessionIds(),
                                            currentWebUid(m_frame.services())));
}

// With no session both fields go blank. An empty racer shows as "--" and an empty note as the
// hint; ChangeValue is used because it raises no text event, which SetValue would.
void CDlgRecordList::showCurrentSession()
{
    if (!m_pSessListDb || !m_pCurSession)
    {
        m_pRacer->ChangeValue(wxEmptyString);
        m_pNote->ChangeValue(wxEmptyString);
        return;
    }
    // Shown, not written: "--" and the hint are the panel's own texts.
    m_pRacer->ChangeValue(m_pCurSession->driver.IsEmpty() ? wxString("--")
                                                          : wxString(m_pCurSession->driver.GetString()));
    m_pNote->ChangeValue(m_pCurSession->desc.IsEmpty() ? langText(700)
                                                       : wxString(m_pCurSession->desc.GetString()));
}

// Takes the hint away when the user enters the field. The test looks at the stored note rather
// than the text in the box, so an existing note stays in place for editing.
void CDlgRecordList::OnEnSetfocusEditNote()
{
    if (m_pCurSession && m_pCurSession->desc.IsEmpty())
        m_pNote->ChangeValue(wxEmptyString);
}

// The timer is stopped during the work and started again at the end, so a slow refresh cannot be
// followed at once by another tick. Typing "a" and then "ab" between two ticks causes a single
// refresh, with "ab".
void CDlgRecordList::OnTimer()
{
    m_searchTimer.Stop();
    const CString text(m_pSearch->GetValue().wc_str());
    if (text != m_strLastSearch)
    {
        m_strLastSearch = text;
        m_pGrid->saveSortState(false);
        m_pGrid->refreshRecords(text);
        // Puts the focus back into the search box after the refresh so that typing can go on.
        m_pSearch->SetFocus();
    }
    // If the restart fails, later changes to the search text are no longer applied on their own,
    // hence the message.
    if (!m_searchTimer.Start(500))
        wxMessageBox("Error: SetTimer failed...");
}

void CDlgRecordList::OnBnClickedBtnExportSession()
{
    std::vector<CString> ids;
    if (m_pGrid->getSelectedSessionIds(ids) > 0)
        m_frame.exportSessions(ids);
}

// Asks first, then deletes, and compares the count removed with the count asked for. If 3 of 5
// were removed, the error text is shown and the notices still go out, because the list has changed
// anyway.
void CDlgRecordList::OnBnClickedBtnRemoveSession()
{
    const std::vector<int> ids = m_pGrid->selectedSessionIds();
    if (ids.empty() || !m_pSessListDb)
        return;
    if (wxMessageBox(langText(171), "Lapmira", wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    int removed = 0;
    {
        // The inner block ends the busy cursor before an error box can open.
        wxBusyCursor wait;
        removed = removeSessions(*m_pSessListDb, ids);
    }
    if (removed < static_cast<int>(ids.size()))
    {
        messageBoxOf(this, sessionListWriteFailureText(2456, m_pSessListDb->lastWriteErrno()),
                     kMbOk | kMbIconError);
    }
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_SESSION_LIST_CHANGED, nullptr);
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_SESSIONS_REMOVED, nullptr);
}

void CDlgRecordList::OnBnClickedBtnUploadSession()
{
    if (!m_pSessListDb)
        return;
    // The callbacks capture this page and are used by the uploadSessions call below while ui is
    // still in scope.
    RecordListUi_S ui;
    ui.messageBox = [this](const CString& text, unsigned style) { return messageBoxOf(this, text, style); };
    // Each request on a worker behind the progress window, whose Cancel stops the transfer.
    ui.runBlocking = [](const std::function<void()>& work) {
        // The stop flag comes from the progress object, which therefore has to outlive the work.
        CPDlgThread progress;
        const std::atomic<bool>* stop = progress.cancelFlag();
        progress.run([&work, stop] {
            // Created inside the work handed to run, so the stop flag applies just while that work
            // runs.
            CHttpStopScope stopScope(stop);
            work();
        });
        progress.close();
        // False tells the caller that the user cancelled.
        return !progress.isCancelled();
    };
    ui.updateUserLabel = [this] { m_frame.updateUserLabel(); };
    ui.sessionsChanged = [this] {
        getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_SESSION_LIST_CHANGED, nullptr);
    };
    wxBusyCursor wait;
    uploadSessions(*m_pSessListDb, m_frame, m_frame.services(), m_pGrid->selectedSessionIds(), ui);
    // The upload may have changed which of the selected sessions can still be sent, so the button
    // is judged again.
    updateUploadButton();
}

void CDlgRecordList::onNotice(const CNotice& notice)
{
    switch (notice.code())
    {
    case NOTIFY_SESSION_SELECTED:
        // The stored pointer is replaced before anything is shown, since the fields read from it.
        m_pCurSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
        showCurrentSession();
        break;
    case NOTIFY_LANGUAGE_CHANGED:
        loadTexts();
        break;
    case NOTIFY_TREE_NODE_SELECTED:
        // Clearing the box leaves m_strLastSearch as it was. If "abc" had been applied, the next
        // tick sees the empty text as a change and refreshes the grid without a filter; if the box
        // was already empty, nothing follows.
        m_pSearch->ChangeValue(wxEmptyString);
        showCurrentSession();
        break;
    default:
        break;
    }
}
