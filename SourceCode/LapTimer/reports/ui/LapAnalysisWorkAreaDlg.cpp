/*
 * Shows the lap and drag reports in two notebook tabs and owns the one analysis model both pages
 * borrow. Notices set the session and the reference lap; refreshAnalysis builds the model from
 * them, and render hands it to the tab of the session's kind and puts a message in the other, or
 * clears it. The pages must let go of the model before it is deleted, so a rebuild begins with
 * forgetModel. Either page pointer may be null: creating a browser can fail, and the drag page is
 * made on demand. The buttons reach menus, dialogs and files through function members, many of
 * them filled in by the constructor.
 */
#include "LapAnalysisWorkAreaDlg.h"

#include "CompareSessionChoice.h"
#include "DlgSetReferenceLap.h"
#include "DragAnalysisWeb.h"
#include "LangString.h"
#include "LapInfoPage.h"
#include "LapInfoWeb.h"
#include "LapTimeRange.h"
#include "ReportPageFiles.h"
#include "SelectTrackDlg.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "SessionFileDamage.h"
#include "GuiServices.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"
#include "WxText.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/utils.h>

CLapAnalysisWorkAreaDlg::CLapAnalysisWorkAreaDlg(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_pTabs = new wxNotebook(this, IDC_TABS);
    m_pLapInfo = new CLapInfoWeb;
    // When the window cannot be created, the pointer goes back to null, which the other methods
    // test for. An empty panel then takes the tab's place, so that the drag tab keeps index 1.
    if (!m_pLapInfo->Create(m_pTabs, IDC_REPORT))
    {
        delete m_pLapInfo;
        m_pLapInfo = nullptr;
    }
    if (m_pLapInfo)
    {
        m_pTabs->AddPage(m_pLapInfo, L"Lap Info");
        m_pLapInfo->page().hooks.chooseReferenceLap = [this](SessList_S* session, int& sessId, int& lapId) {
            return chooseReferenceLap(this, session, sessId, lapId);
        };
    }
    else
        m_pTabs->AddPage(new wxPanel(m_pTabs), L"Lap Info");
    // The drag report's browser (a process of its own) is made when its tab is first shown:
    // most sessions are circuits, and most starts never show it.
    m_pDragHolder = new wxPanel(m_pTabs);
    // Set now because makeDragPage later adds the browser through GetSizer.
    m_pDragHolder->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_pTabs->AddPage(m_pDragHolder, L"Drag Analysis");
    // Page events travel up from child windows, so the sender is compared with m_pTabs. The page
    // is made even without a session; only the message needs one.
    m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        e.Skip();
        // Turned to by hand while a circuit session is shown: it says why it has no report, as
        // render() has it say once it is there.
        if (e.GetEventObject() == m_pTabs && e.GetSelection() == 1 && !m_pDragAnalysis && makeDragPage() &&
            m_pSession && !isDrag())
            m_pDragAnalysis->showMessage(CString(langText(2107).ToStdWstring()));
    });

    m_pChkHideIgnored = new wxCheckBox(this, IDC_CHK_HIDE_IGNORED, wxString());
    m_pBtnComparison = new wxButton(this, IDC_BTN_COMPARISON, wxString());
    m_pBtnMinLapTime = new wxButton(this, IDC_BTN_MIN_LAP_TIME, wxString());
    m_pBtnExport = new wxButton(this, IDC_BTN_EXPORT, wxString());
    auto* zoomIn =
        new wxBitmapButton(this, IDC_BTN_ZOOM_IN, wxArtProvider::GetBitmap(wxART_PLUS, wxART_BUTTON));
    auto* zoomOut =
        new wxBitmapButton(this, IDC_BTN_ZOOM_OUT, wxArtProvider::GetBitmap(wxART_MINUS, wxART_BUTTON));
    m_pBtnComparison->Hide();
    m_pBtnMinLapTime->Hide();

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(m_pChkHideIgnored, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    bar->AddStretchSpacer();
    bar->Add(m_pBtnMinLapTime, 0, wxLEFT, 4);
    bar->Add(m_pBtnComparison, 0, wxLEFT, 4);
    bar->Add(m_pBtnExport, 0, wxLEFT, 4);
    bar->Add(zoomIn, 0, wxLEFT, 4);
    bar->Add(zoomOut, 0, wxLEFT | wxRIGHT, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pTabs, 1, wxEXPAND);
    top->Add(bar, 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    SetSizer(top);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { exportLapInfo(); }, IDC_BTN_EXPORT);
    // Inside this constructor the plain name zoomIn means the local button, so the method has to
    // be called through this. The same goes for zoomOut.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { this->zoomIn(); }, IDC_BTN_ZOOM_IN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { this->zoomOut(); }, IDC_BTN_ZOOM_OUT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { chooseAndApplyMinLapTime(); }, IDC_BTN_MIN_LAP_TIME);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { selectCompareSessions(); }, IDC_BTN_COMPARISON);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent& e) { setHideIgnored(e.IsChecked()); }, IDC_CHK_HIDE_IGNORED);

    // The menu ids are the EXPORT_ values themselves, so the chosen id is already the kind; a menu
    // closed without a choice becomes EXPORT_NONE.
    chooseExportKind = [this] {
        wxMenu menu;
        menu.Append(EXPORT_CSV, langText(755));
        menu.Append(EXPORT_HTML, langText(753));
        const int chosen = GetPopupMenuSelectionFromUser(menu, m_pBtnExport->GetPosition());
        return chosen == wxID_NONE ? static_cast<int>(EXPORT_NONE) : chosen;
    };
    chooseExportPath = [this](bool html) {
        wxFileDialog dlg(this, wxString(), wxString(), wxString(),
                         html ? L"Html(*.htm)|*.htm" : L"CSV(*.csv)|*.csv",
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dlg.ShowModal() != wxID_OK)
            return CString();
        wxString path = dlg.GetPath();
        // The ending is compared in lower case on a copy: "Run.CSV" stays as typed, while "run"
        // becomes "run.csv" and "run.txt" becomes "run.txt.csv".
        const wxString ext = html ? L".htm" : L".csv";
        if (!path.Lower().EndsWith(ext))
            path += ext;
        return CString(path.ToStdWstring());
    };
    // Each item's id is its number of seconds, so the id picked is the answer. 0 stands for no
    // choice.
    chooseMinLapTime = [this](int first, int last) {
        wxMenu menu;
        for (int s = first; s <= last; ++s)
            menu.Append(s, wxString::Format(L"%d", s));
        const wxPoint at = m_pBtnMinLapTime->GetPosition() - wxPoint(1, 1);
        const int chosen = GetPopupMenuSelectionFromUser(menu, at);
        return chosen == wxID_NONE ? 0 : chosen;
    };
    // comp1 and comp2 work both ways: they set the ticks the dialog opens with, and after OK they
    // receive the ticked sessions.
    chooseCompareSessions = [this](const std::vector<SessList_S>& candidates, int& comp1, int& comp2) {
        CSelectTrackDlg dlg(candidates.data(), static_cast<int>(candidates.size()), false, this);
        dlg.m_nPromptId = 627;
        dlg.setCheckedSessions(comp1, comp2);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        dlg.getCheckedSessions(&comp1, &comp2);
        return true;
    };
    openFile = [](const CString& path) { wxLaunchDefaultApplication(path.GetString()); };
    reportExportFailure = [this](const CString& text) {
        wxMessageBox(wxString(text.GetString()), L"Lapmira", wxOK | wxICON_ERROR, this);
    };

    // selectTab does not turn the notebook while this panel is hidden, so the turn left waiting is
    // made here once the panel appears.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown())
            selectTab();
    });
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });
    // Comes last, since it labels the buttons and then runs through refreshAnalysis to render,
    // which use the controls made above.
    updateTexts();
}

CLapAnalysisWorkAreaDlg::~CLapAnalysisWorkAreaDlg()
{
    // Notices stop first, so that none can start a rebuild while the model is being taken down.
    m_notices.unsubscribe();
    // The page only borrows the model.
    releaseModel(nullptr);
    m_pAnalysis.reset();
}

int CLapAnalysisWorkAreaDlg::currentTab() const
{
    return m_pTabs->GetSelection();
}

// Makes the drag page at the first call and returns the same one afterwards. Null means that
// creation failed; the failure is remembered, so later calls do not try again.
CDragAnalysisWeb* CLapAnalysisWorkAreaDlg::makeDragPage()
{
    if (m_pDragAnalysis || m_bDragPageFailed)
        return m_pDragAnalysis;
    auto* web = new CDragAnalysisWeb;
    if (!web->Create(m_pDragHolder, IDC_REPORT))
    {
        delete web;
        m_bDragPageFailed = true;
        return nullptr;
    }
    // A page made late has missed what was set before it existed, so it takes the check box state
    // and the map button hook from here.
    web->reportPage().m_bHideIgnored = m_pChkHideIgnored->GetValue();
    web->page().hooks.selectMapButton = m_selectMapButton;
    m_pDragHolder->GetSizer()->Add(web, 1, wxEXPAND);
    m_pDragHolder->Layout();
    m_pDragAnalysis = web;
    return web;
}

// Kept in a member as well, because the drag page may not exist yet; makeDragPage passes it on.
void CLapAnalysisWorkAreaDlg::setSelectMapButton(const std::function<void()>& select)
{
    m_selectMapButton = select;
    if (m_pLapInfo)
        m_pLapInfo->page().hooks.selectMapButton = select;
    if (m_pDragAnalysis)
        m_pDragAnalysis->page().hooks.selectMapButton = select;
}

// Tab 0 is for circuit sessions and tab 1 for drag sessions. The drag page is made here even when
// the turn itself has to wait.
void CLapAnalysisWorkAreaDlg::selectTab()
{
    const int tab = isDrag() ? 1 : 0;
    if (tab == 1)
        makeDragPage();
    // The notebook hands the keyboard to the page it turns to. While this page is hidden behind
    // another the turn waits until it is shown, so the keyboard stays on the page the user sees.
    if (m_pTabs->GetSelection() != tab && IsShownOnScreen())
        m_pTabs->SetSelection(tab);
}

// The report for the session's kind, which need not be the tab the user has turned to. For a drag
// session this may create the page. Callers must expect null.
CReportWebWnd* CLapAnalysisWorkAreaDlg::shownReport()
{
    if (isDrag())
        return makeDragPage();
    return m_pLapInfo;
}

// Creates nothing: an entry is null when its page does not exist, so callers test each one.
std::array<CReportWebWnd*, 2> CLapAnalysisWorkAreaDlg::reportWindows() const
{
    return {m_pLapInfo, m_pDragAnalysis};
}

// Takes the model away from both pages, not just the one on show, since either may still hold the
// pointer. The session is passed on with it; the destructor passes null.
void CLapAnalysisWorkAreaDlg::releaseModel(SessList_S* session)
{
    for (CReportWebWnd* web : reportWindows())
    {
        if (web)
            web->reportPage().takeOver(session, nullptr);
    }
}

void CLapAnalysisWorkAreaDlg::render()
{
    CReportWebWnd* web = shownReport();
    // Without a model the session's own report is left as it is; the other tab is still dealt with
    // below.
    if (m_pAnalysis && web)
        web->UpdateContent(m_pSession, m_pAnalysis.get());
    // The other tab was written for an earlier session, and its links would act on this one:
    // it says why it has no report instead.
    CReportWebWnd* other = isDrag() ? static_cast<CReportWebWnd*>(m_pLapInfo) : m_pDragAnalysis;
    // Text 2108 goes to the lap tab during a drag session, 2107 to the drag tab during a circuit
    // session. With no session the other tab is cleared, if it has content.
    if (m_pSession && other && other != web)
        other->showMessage(CString(langText(isDrag() ? 2108 : 2107).ToStdWstring()));
    else if (other && other != web && other->hasContent())
        other->clearContent();
}

void CLapAnalysisWorkAreaDlg::forgetModel()
{
    // The pages only borrow the model: they let go of it before it is deleted.
    releaseModel(m_pSession);
    m_pAnalysis.reset();
}

// With rebuild false the present model is only drawn again; with true it is replaced by one built
// from the current session and reference ids.
void CLapAnalysisWorkAreaDlg::refreshAnalysis(bool rebuild)
{
    selectTab();
    if (rebuild)
    {
        forgetModel();
        int refSess = m_nRefSessId;
        int refLap = m_nRefLapId;
        // A reference lap needs both ids: session 12 with lap 0 counts as no reference, and both
        // become 0. This changes the local copies, not the members.
        if (refSess == 0 || refLap == 0)
            refSess = refLap = 0;
        else if (refSess > 0 && refLap > 0 && m_pSession != nullptr)
        {
            // An ignored reference lap is not used; its ids stay for when it counts again.
            CSessAnaDb store(m_pSession->id, refSess);
            // Starts zeroed, so if the query fills nothing in, bFailed reads 0 and the reference
            // is kept.
            LapRecord_S lap{};
            store.queryLapById(refLap, &lap);
            if (lap.bFailed == 1)
                refSess = refLap = 0;
        }
        m_pAnalysis = std::make_unique<CLapAnalysisData>(m_pSession, refSess, refLap);
    }
    render();
}

// Goes through refreshAnalysis, so an ignored lap given here is stored but not used in the model.
void CLapAnalysisWorkAreaDlg::setReferenceLap(int refSessId, int refLapId)
{
    m_nRefSessId = refSessId;
    m_nRefLapId = refLapId;
    refreshAnalysis(true);
}

void CLapAnalysisWorkAreaDlg::updateTexts()
{
    m_pBtnComparison->SetLabel(langText(635));
    m_pBtnExport->SetLabel(langText(638));
    m_pChkHideIgnored->SetLabel(langText(996));
    // The button never shows less than 10 seconds: a session limit of 7 appears as 10, one of 95
    // as 95. Without a session it shows 10.
    const int minLap = m_pSession ? std::max(10, static_cast<int>(m_pSession->minValidLapTime)) : 10;
    m_pBtnMinLapTime->SetLabel(wxString::Format(L"%s %d %s", langText(1012), minLap, langText(369)));
    Layout();
    // Only texts have changed, so the pages are drawn again from the model already built.
    refreshAnalysis(false);
}

void CLapAnalysisWorkAreaDlg::onNotice(const CNotice& notice)
{
    switch (notice.code())
    {
    case NOTIFY_SESSION_SELECTED:
        // If there is no session list, the former session stays, but the reference ids are cleared
        // in either case, as they belonged to the earlier choice. The model is not rebuilt here;
        // that is left to refreshAnalysis(true) or a reference lap notice.
        if (CSessListDb* list = CSessListDb::getInstance())
            m_pSession = list->getCurSession();
        m_nRefSessId = 0;
        m_nRefLapId = 0;
        break;
    case NOTIFY_LANGUAGE_CHANGED:
        updateTexts();
        break;
    // These four keep the session and the reference ids and build the model anew from them.
    case NOTIFY_LAP_VALIDITY_CHANGED:
    case NOTIFY_OPTIONS_APPLIED:
    case NOTIFY_USER_TRACKS_CHANGED:
    case NOTIFY_COMPARE_SESSIONS_CHOSEN:
        refreshAnalysis(true);
        break;
    case NOTIFY_REFERENCE_LAP_SET:
        // The ids are used just as the notice gives them, without refreshAnalysis's look at
        // whether the lap is ignored. A notice that carries no reference lap changes nothing.
        if (const ReferenceLap_S* ref = notice.referenceLap())
        {
            selectTab();
            forgetModel();
            m_nRefSessId = ref->sessId;
            m_nRefLapId = ref->lapId;
            m_pAnalysis = std::make_unique<CLapAnalysisData>(m_pSession, ref->sessId, ref->lapId);
            render();
        }
        break;
    default:
        break;
    }
}

// Runs in steps that can each end it quietly: choice of kind, damage check, choice of path. Only
// then is anything written, and the file is opened or the failure reported.
void CLapAnalysisWorkAreaDlg::exportLapInfo()
{
    const int kind = chooseExportKind ? chooseExportKind() : EXPORT_NONE;
    if (m_pSession == nullptr || (kind != EXPORT_CSV && kind != EXPORT_HTML))
        return;
    // What a damaged store holds would be written as a report of fewer laps, or none.
    const CString damaged = damagedStoresText({m_pSession->id}, true);
    if (!damaged.IsEmpty())
    {
        guiServices().messageBox(damaged, kGuiMessageError);
        return;
    }
    const CString path = chooseExportPath ? chooseExportPath(kind == EXPORT_HTML) : CString();
    if (path.IsEmpty())
        return;
    bool written = false;
    CString why;
    // The two kinds have different sources: CSV is written from the model and needs one, while
    // HTML is what the shown report page exports.
    if (kind == EXPORT_CSV)
    {
        if (!m_pAnalysis || !exportLapAnalysisText)
            return;
        written = exportLapAnalysisText(*m_pAnalysis, path, &why);
    }
    else if (CReportWebWnd* web = shownReport())
    {
        int err = 0;
        written = writeReportPageFile(
            path, web->exportHtml(),
            L"[CLapAnalysisWorkAreaDlg::OnBnClickedBtnExportLapInfo] Open file ... [fail]\n", &err);
        // The HTML writer returns only an error number, so the text for the user is made here; the
        // CSV writer fills in why itself.
        if (!written)
            why = fileWriteFailureText(path, err);
    }
    else
        return;
    // Not opened when it could not be written: the user would see an old file or none.
    if (!written && reportExportFailure)
        reportExportFailure(why);
    if (written && openFile)
        openFile(path);
}

// Acts on the report of the session's kind, even while the user has turned to the other tab.
void CLapAnalysisWorkAreaDlg::zoomIn()
{
    if (CReportWebWnd* web = shownReport())
        web->zoomIn();
}

void CLapAnalysisWorkAreaDlg::zoomOut()
{
    if (CReportWebWnd* web = shownReport())
        web->zoomOut();
}

void CLapAnalysisWorkAreaDlg::chooseAndApplyMinLapTime()
{
    if (m_pSession == nullptr || !chooseMinLapTime)
        return;
    const int seconds = chooseMinLapTime(getFastestLapSeconds(m_pSession), getSlowestLapSeconds(m_pSession));
    // Drops the 0 of a closed menu and any time outside the range; 10 and 180 themselves are
    // accepted.
    if (seconds < 10 || seconds > 180)
        return;
    {
        // The block ends the busy cursor as soon as the new limit has been applied.
        wxBusyCursor wait;
        applyMinLapTime(m_pSession, seconds);
    }
    // updateTexts renews the button's label but keeps the old model, so the rebuild has to follow.
    updateTexts();
    refreshAnalysis(true);
}

// SetValue raises no check box event, so the handler can call this without a loop. The flag
// affects only how pages are drawn, so the model stays; a drag page made later reads the check box
// itself.
void CLapAnalysisWorkAreaDlg::setHideIgnored(bool hide)
{
    m_pChkHideIgnored->SetValue(hide);
    for (CReportWebWnd* web : reportWindows())
    {
        if (web)
            web->reportPage().m_bHideIgnored = hide;
    }
    render();
}

// Only gathers the hooks. The work is in the free function of the same name, and without the ::
// the call would find this method. Nothing is redrawn here: NOTIFY_COMPARE_SESSIONS_CHOSEN is what
// makes onNotice rebuild the model.
void CLapAnalysisWorkAreaDlg::selectCompareSessions()
{
    CompareChoiceHooks_S hooks;
    hooks.message = [this](int textId, bool information) {
        wxMessageBox(langText(textId), L"Lapmira", wxOK | (information ? wxICON_INFORMATION : 0), this);
    };
    hooks.chooseSessions = chooseCompareSessions;
    hooks.rebuildCompareInfos = rebuildCompareInfos;
    hooks.finishReanalysis = finishReanalysis;
    // Holds the busy cursor between busy(true) and busy(false), and ends it on leaving this method
    // if busy(false) never came. The hook refers to this local, so it must not be called after the
    // method returns.
    std::unique_ptr<wxBusyCursor> wait;
    hooks.busy = [&wait](bool busy) {
        if (busy)
            wait = std::make_unique<wxBusyCursor>();
        else
            wait.reset();
    };
    ::selectCompareSessions(m_pSession, hooks, m_notices.id());
}
