/*
 * Takes an export from the choice of a file type to the written file, in a modal wizard whose
 * pages hold the user's choices. build() creates and links the pages and installs the function
 * objects that put questions to the user. Leaving the format page sets up the later pages from
 * m_nFormat, and entering the last page calls runExport() once per wizard. That gathers the ticked
 * sessions or tracks, asks for a path and keeps the result in m_lastResult, from which
 * showOutcome() reports. A cancelled question or an empty selection on the way closes the dialog
 * through endWizard(), so run() returns false.
 */
#include "ExportWizard.h"

#include "ExportSportTracks.h"
#include "ExportWizardFinishDlg.h"
#include "ExportWizardHtmlPreviewDlg.h"
#include "ExportWizardWelcomeDlg.h"
#include "GuiServices.h"
#include "LangString.h"
#include "SaveFileDialog.h"
#include "SelectIgnoreDlg.h"
#include "SessionExport.h"
#include "WizardSelLap.h"
#include "WizardSelLapGridListWnd.h"
#include "WizardSelTrack.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <exception>

namespace
{
const int kStrNoTrackToExport = 2556;

wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}
} // namespace

CExportWizard::CExportWizard(wxWindow* parent, const wxString& caption)
    : wxWizard(parent, wxID_ANY, caption, wxNullBitmap, wxDefaultPosition,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    build();
}

CExportWizard::CExportWizard(wxWindow* parent, int captionId) : CExportWizard(parent, text(captionId)) {}

// The pages are created as children of the wizard, so wx destroys them with it and the raw page
// pointers need no delete. The function objects get their defaults here, during construction, so a
// caller can replace them before run().
void CExportWizard::build()
{
    m_pWelcome = new CExportWizardWelcomeDlg(this);
    m_pSession = new CWizardSelTrack(this, 384);
    m_pLap = new CWizardSelLap(this, 796);
    m_pPreview = new CExportWizardHtmlPreviewDlg(this);
    m_pFinish = new CExportWizardFinishDlg(this);
    // Forward only: the export runs once, on the way to the last page. The track file goes
    // through the track page instead of the session page (onBeforePageChanged).
    m_pWelcome->SetNext(m_pSession);
    // Both middle pages lead to the same last page, so the export starts there whichever of them
    // the format picked.
    m_pSession->SetNext(m_pFinish);
    m_pLap->SetNext(m_pFinish);
    // Every page the user can reach goes into the page area, the format page first: wx sizes the
    // page area and the window from the pages it holds, and a page outside it is never laid out.
    for (wxWizardPage* page : {static_cast<wxWizardPage*>(m_pWelcome), static_cast<wxWizardPage*>(m_pSession),
                               static_cast<wxWizardPage*>(m_pLap), static_cast<wxWizardPage*>(m_pFinish)})
        GetPageAreaSizer()->Add(page);
    // The preview page stays with the pages, reached by no format.
    SetPageSize(wxSize(760, 420));

    // The program's save dialog (SaveFileDialog.h): the extension first, then the replace question.
    m_fnChooseSavePath = [](wxWindow* parent, const wxString& filter, const wxString&) {
        SaveFileChoice_S choice;
        return nativeSaveDialog(parent, wxString(), filter)(choice) ? choice.path : wxString();
    };
    m_fnConfirmReplace = [](wxWindow* parent, const wxString& path) { return askReplaceFile(parent, path); };
    m_fnShowMessage = [](wxWindow* parent, const wxString& message) {
        wxMessageBox(message, L"Lapmira", wxOK | wxICON_INFORMATION, parent);
    };
    m_fnChooseLaps = [](wxWindow*, const std::vector<wxString>& lines, std::vector<bool>& states) {
        std::vector<CString> items;
        for (const wxString& l : lines)
            items.push_back(CString(l.ToStdWstring()));
        // The lap selection dialog in its export mode, without a session or a parent.
        CSelectIgnoreDlg dlg(items, states, nullptr, nullptr);
        dlg.m_bSelectTwoLaps = true;
        dlg.m_bSelectKmlLaps = true;
        if (dlg.ShowModal() != wxID_OK)
            return false;
        dlg.grid()->getCheckedList(states);
        return true;
    };

    Bind(wxEVT_WIZARD_BEFORE_PAGE_CHANGED, &CExportWizard::onBeforePageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &CExportWizard::onPageChanging, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CExportWizard::onPageChanged, this);
    Bind(wxEVT_WIZARD_FINISHED, &CExportWizard::onFinished, this);
}

// With null the grid's preselection stays as it was; the clear-log option is switched off either
// way.
void CExportWizard::setExportData(const std::vector<CString>* ids)
{
    if (ids)
        m_pSession->m_grid->m_pPreselectedIds = ids;
    m_pSession->m_bShowClearLog = false;
}

bool CExportWizard::run()
{
    // RunWizard gives true only for Finish, so an EndModal(wxID_CANCEL) from endWizard() comes
    // back as false here.
    return RunWizard(m_pWelcome);
}

// Picks the page that follows the format page. GetPage() is the page being left and GetDirection()
// is true when going forward. A SetNext() made later, in onPageChanging(), would not affect the
// step already under way. The track file goes to m_pLap, which is the track page in spite of its
// name; the other formats go to m_pSession.
void CExportWizard::onBeforePageChanged(wxWizardEvent& event)
{
    // The next page is asked for after this event and before the page-changing one.
    if (event.GetPage() == m_pWelcome && event.GetDirection())
        m_pWelcome->SetNext(m_pWelcome->m_nFormat == EXPORT_FMT_LQZ ? static_cast<wxWizardPage*>(m_pLap)
                                                                    : m_pSession);
    event.Skip();
}

// Prepares the later pages when the format page is left forward, so the session page has its flags
// before onPageChanged() calls its activate(). Each flag is assigned from the format rather than
// just switched on, so none keeps a value from another format. For KML, for example, the waypoint
// option is on, the racer name and note are off, and several sessions may be ticked.
void CExportWizard::onPageChanging(wxWizardEvent& event)
{
    if (event.GetPage() == m_pWelcome && event.GetDirection())
    {
        const int format = m_pWelcome->m_nFormat;
        // The track file needs a recorded track: said here, on the format page, not after an
        // empty list.
        if (format == EXPORT_FMT_LQZ && !CWizardSelLapGridListWnd::anyTrackWithLine())
        {
            m_fnShowMessage(this, text(kStrNoTrackToExport));
            // The veto keeps the format page open, so the user can pick another format; the flags
            // below stay untouched.
            event.Veto();
            return;
        }
        m_pSession->m_bOfferRacerName = format == EXPORT_FMT_LQZX;
        m_pSession->m_bOfferNote = format == EXPORT_FMT_LQZX;
        m_pSession->m_bShowCreateWaypoints = format == EXPORT_FMT_KML;
        m_pSession->m_grid->m_bSingleSelect = format == EXPORT_FMT_VBO;
        m_pFinish->m_bHideViewOption = format != EXPORT_FMT_KMZ;
        // The flag alone does not change the control, so the box has to be refreshed after it.
        m_pFinish->updateCheckBox();
    }
    event.Skip();
}

// wxWizard has already set its own button captions and states for the new page when this event
// arrives. What is set here therefore wins, but it has to be set again on each page.
void CExportWizard::onPageChanged(wxWizardEvent& event)
{
    event.Skip();
    // The buttons in the display language: Next on the way, Finish on the last page.
    if (wxWindow* next = FindWindow(wxID_FORWARD))
        next->SetLabel(text(event.GetPage() == m_pFinish ? 865 : 866));
    if (wxWindow* back = FindWindow(wxID_BACKWARD))
        back->SetLabel(text(867));
    if (wxWindow* cancel = FindWindow(wxID_CANCEL))
        cancel->SetLabel(text(868));
    if (event.GetPage() == m_pSession)
    {
        m_pSession->activate();
        // No way back to the format once sessions are shown.
        if (wxWindow* back = FindWindow(wxID_BACKWARD))
            back->Disable();
    }
    else if (event.GetPage() == m_pLap)
    {
        // Comes before the two button flags are read, so that they are taken after the page has
        // been activated.
        m_pLap->activate();
        if (wxWindow* back = FindWindow(wxID_BACKWARD))
            back->Enable(m_pLap->m_bBackButton);
        if (wxWindow* next = FindWindow(wxID_FORWARD))
            next->Enable(m_pLap->m_bNextButton);
    }
    else if (event.GetPage() == m_pFinish)
    {
        // The export belongs to this page and cannot be taken back from here, so Back and Cancel
        // are both disabled and Finish remains.
        if (wxWindow* back = FindWindow(wxID_BACKWARD))
            back->Disable();
        if (wxWindow* cancel = FindWindow(wxID_CANCEL))
            cancel->Disable();
        if (!m_bExported)
        {
            // Set before the call, because runExport() opens dialogs that process events; a second
            // page event during them must not start another export.
            m_bExported = true;
            runExport();
        }
    }
}

void CExportWizard::onFinished(wxWizardEvent& event)
{
    openExportedFile();
    event.Skip();
}

// EndModal is valid only while the dialog runs modally. Without the check, runExport() called
// outside run() would fail on its cancel paths.
void CExportWizard::endWizard(int code)
{
    if (IsModal())
        EndModal(code);
}

// Replaces the ticked sessions by the chosen laps. On success with laps, ids and laps are parallel
// lists with one entry per lap, so two laps of session 7 give ids 7, 7 and two lap ids. If no
// session has laps, both lists stay as they were and the result is true. A cancelled dialog or no
// ticked lap gives false, also with both lists unchanged.
bool CExportWizard::chooseKmlLapsInto(std::vector<CString>& ids, std::vector<CString>& laps)
{
    std::vector<KmlLapLine_S> all;
    std::vector<wxString> lines;
    std::vector<bool> states;
    int t = 0;
    for (const CString& id : ids)
    {
        // The second argument counts the sessions from 1, including those without laps: if the
        // second of three has none, the third still gets 3.
        const std::vector<KmlLapLine_S> more = kmlLapLinesOf(wxAtoi(wxString(id.GetString())), ++t);
        if (more.empty())
            continue;
        for (const KmlLapLine_S& l : more)
        {
            all.push_back(l);
            lines.push_back(wxString(l.line.GetString()));
            states.push_back(false);
        }
        // The choice so far, each ticked session adding its laps to it.
        if (!m_fnChooseLaps(this, lines, states))
            return false;
        // The loop below reads states[i] for each entry of all, so the two must have the same
        // length whatever the dialog handed back. The dialog opens once per session with laps:
        // with 3 and then 2 laps it shows 3 lines, then 5.
        states.resize(lines.size(), false);
    }
    if (all.empty())
        return true; // no session has laps: whole sessions are written
    std::vector<CString> chosenIds;
    std::vector<CString> chosenLaps;
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (states[i])
        {
            chosenIds.push_back(all[i].sessionId);
            chosenLaps.push_back(all[i].lapId);
        }
    }
    if (chosenIds.empty())
        return false;
    // The caller's lists are overwritten only here, once the choice is complete.
    ids = std::move(chosenIds);
    laps = std::move(chosenLaps);
    return true;
}

// Runs chooseSaveFile() on the wizard's replaceable questions. Each format has a single default
// extension, so the filter index is ignored. The path comes back empty unless the user completed
// the choice, because choice may hold a refused name after a cancel.
wxString CExportWizard::chooseSavePath(const CString& filter, const CString& extension)
{
    SaveFileChoice_S choice;
    const bool chosen = chooseSaveFile(
        [&](SaveFileChoice_S& typed) {
            typed.path = m_fnChooseSavePath(this, wxString(filter.GetString()), wxString(extension.GetString()));
            return !typed.path.empty();
        },
        [&](int) { return wxString(extension.GetString()); },
        [this](const wxString& path) { return m_fnConfirmReplace(this, path); }, choice);
    return chosen ? choice.path : wxString();
}

int CExportWizard::collectCheckedTracks(std::vector<CSportTrack*>& tracks) const
{
    tracks = m_pLap->m_grid->checkedTracks();
    return static_cast<int>(tracks.size());
}

int CExportWizard::collectCheckedTrackLines(std::vector<hxlLine_C*>& lines) const
{
    std::vector<CSportTrack*> tracks;
    collectCheckedTracks(tracks);
    lines = sportTrackLines(tracks);
    return static_cast<int>(lines.size());
}

// Checks the selection before asking for a path, so the user is not asked to name a file that
// would have no content. The count is of line objects: if every ticked track lacks one, that is
// treated like no tick at all.
bool CExportWizard::exportTracks(const CString& filter, const CString& extension)
{
    std::vector<hxlLine_C*> lines;
    if (collectCheckedTrackLines(lines) == 0)
    {
        m_fnShowMessage(this, text(780));
        endWizard(wxID_CANCEL);
        return false;
    }
    const wxString path = chooseSavePath(filter, extension);
    if (path.empty())
    {
        endWizard(wxID_CANCEL);
        return false;
    }
    // Stored before the export starts, so that runExport() can name the file if an exception is
    // thrown.
    m_strExportPath = CString(path.ToStdWstring());
    // The track export takes the extension as typed.
    const CString typed(wxFileName(path).GetExt().ToStdWstring());
    wxBusyCursor wait;
    m_lastResult = exportSportTracksLqz(typed, m_strExportPath, lines);
    return true;
}

// Collects the request in the order the user is asked: sessions, laps for KML, then the path. Each
// of these steps can end the wizard, and nothing is written until all have passed.
bool CExportWizard::exportSessions(int format, const CString& filter, const CString& extension)
{
    ExportRequest_S request;
    request.format = format;
    request.sessionIds = m_pSession->m_grid->checkedSessionIds();
    if (request.sessionIds.empty())
    {
        m_fnShowMessage(this, text(780));
        endWizard(wxID_CANCEL);
        return false;
    }
    // For KML the session ids may be swapped here for one id per chosen lap, so the request must
    // not be used before this.
    if (request.format == EXPORT_FMT_KML && !chooseKmlLapsInto(request.sessionIds, request.lapIds))
    {
        endWizard(wxID_CANCEL);
        return false;
    }
    const wxString path = chooseSavePath(filter, extension);
    if (path.empty())
    {
        endWizard(wxID_CANCEL);
        return false;
    }
    m_strExportPath = CString(path.ToStdWstring());
    request.path = m_strExportPath;
    // A box counts only while it is shown; a tick left in a box that this format hides must not
    // reach the request.
    request.racerName = m_pSession->racerNameBox()->IsShown() && m_pSession->racerNameBox()->GetValue();
    request.note = m_pSession->noteBox()->IsShown() && m_pSession->noteBox()->GetValue();
    request.wayPoints =
        m_pSession->createWaypointsBox()->IsShown() && m_pSession->createWaypointsBox()->GetValue();
    // Created after the last question, so the busy cursor covers just the export and not the
    // dialogs.
    wxBusyCursor wait;
    m_lastResult = runSessionExport(request);
    return true;
}

// Clears the path and sets the result to cancelled first, so an early return leaves no trace of a
// previous export. An outcome is shown only when the export ran or threw; after a cancel the
// wizard is already closing.
void CExportWizard::runExport()
{
    m_strExportPath.Empty();
    m_lastResult = ExportResult_S::nothing(L"cancelled");
    const int format = m_pWelcome->m_nFormat;
    CString filter, extension;
    if (!exportFileFilter(format, filter, extension))
    {
        // KMZ writes nothing.
        m_lastResult = ExportResult_S::nothing(L"this format writes no file");
        return;
    }
    try
    {
        // False when the user cancelled on the way: the wizard has ended then.
        const bool ran = format == EXPORT_FMT_LQZ ? exportTracks(filter, extension)
                                                  : exportSessions(format, filter, extension);
        if (!ran)
            return;
    }
    catch (const std::exception& e)
    {
        // The path is still empty if the exception came before a file was chosen; the message then
        // starts with the colon.
        m_lastResult = ExportResult_S::failed(m_strExportPath + L": " + CString(e.what()));
    }
    showOutcome();
}

void CExportWizard::showOutcome()
{
    if (m_lastResult.written())
    {
        m_pFinish->showOutcome(true, wxString());
        return;
    }
    // The same text goes to the page and to a message box, so the failure stays readable on the
    // last page after the box is closed.
    const wxString failure = text(256) + L"\n" + wxString(m_lastResult.error.GetString());
    m_pFinish->showOutcome(false, failure);
    m_fnShowMessage(this, failure);
}

void CExportWizard::openExportedFile()
{
    if (!m_pFinish->m_bHideViewOption && m_pFinish->m_bViewFile && m_pWelcome->m_nFormat == EXPORT_FMT_KMZ &&
        !m_strExportPath.IsEmpty())
        guiServices().openFile(m_strExportPath);
}

bool runExportWizard(wxWindow* parent, const std::vector<CString>& selectedSessionIds)
{
    // The grid keeps a pointer to this vector. Being declared before the wizard, it is destroyed
    // after it.
    const std::vector<CString> ids = selectedSessionIds;
    CExportWizard wizard(parent, 374);
    wizard.setExportData(&ids);
    return wizard.run();
}
