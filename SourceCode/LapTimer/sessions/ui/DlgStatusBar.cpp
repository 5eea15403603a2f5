/*
 * Builds a row of controls and turns their clicks into broadcasts, calls to the frame's services
 * and a registry write. Input also arrives as notices: onNotice keeps the current session pointer
 * up to date, enables or releases buttons by race type, and sends page requests through the same
 * handler as a click. Page changes leave through broadcastPage, so the panel does not touch the
 * pages themselves. The constructor lends its status label and progress bar wrappers to
 * CSportProjMgr, and the destructor must take them back before the windows die.
 */
#include "DlgStatusBar.h"

#include "BrowserBitmaps.h"
#include "IgnoredLaps.h"
#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessionFileDamage.h"
#include "StorePath.h"
#include "SportProjMgr.h"
#include "UnitSetting.h"
#include "hxlNotifyRegistry.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace
{
wxString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

// A label that acts as a link: a click runs `act`, the pointer is a hand over it.
void makeClickable(wxWindow* w, std::function<void()> act)
{
    w->SetCursor(wxCursor(wxCURSOR_HAND));
    w->Bind(wxEVT_LEFT_DOWN, [act](wxMouseEvent&) { act(); });
    // A quick second press arrives as a double-click event instead of another left-down, so
    // without this binding every other fast click on A- or A+ would be lost.
    w->Bind(wxEVT_LEFT_DCLICK, [act](wxMouseEvent&) { act(); });
}
} // namespace

CDlgStatusBar::CDlgStatusBar(wxWindow* parent, browserFrame_V& frame, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name), m_frame(frame),
      m_pSessListDb(CSessListDb::getInstance())
{
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });

    // The order must match PageButton_E, because the array index is what onPageButton, checkOnly
    // and loadTexts use.
    const int pageIds[3] = {kIdAnalysis, kIdTrace, kIdBeacon};
    for (int i = 0; i < 3; ++i)
    {
        m_pPages[i] = new wxToggleButton(this, pageIds[i], wxEmptyString);
        // The index is captured by value: the loop variable is gone when the button is pressed.
        m_pPages[i]->Bind(wxEVT_TOGGLEBUTTON, [this, i](wxCommandEvent&) { onPageButton(i); });
    }
    m_pComparison = new wxButton(this, kIdComparison, wxEmptyString);
    m_pIgnore = new wxButton(this, kIdIgnore, wxEmptyString);
    // Without wxST_NO_AUTORESIZE the label would resize itself to each new text and leave the
    // width the sizer gave it.
    m_pStatusText = new wxStaticText(this, kIdStatusText, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_pProgress = new wxGauge(this, kIdProgress, 100, wxDefaultPosition, wxSize(-1, 10));
    m_pLogin = new wxStaticText(this, kIdLogin, langText(977));
    m_pNews = new wxStaticBitmap(this, kIdNews, browserBitmap(874, 24));
    m_pSmaller = new wxStaticText(this, kIdSmaller, "A-");
    m_pLarger = new wxStaticText(this, kIdLarger, "A+");
    // The slider's range 0 to 2 is the range of font levels setFontLevel accepts, so its position
    // can be passed on unchanged.
    m_pFontBar = new wxSlider(this, kIdFontBar, 0, 0, 2, wxDefaultPosition, wxSize(60, -1));

    m_pComparison->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onComparison(); });
    m_pIgnore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onIgnore(); });
    makeClickable(m_pLogin, [this] { onLoginClick(); });
    makeClickable(m_pNews, [this] { onNewsClick(); });
    // At position 0 this asks for level -1, which setFontLevel refuses, so the ends need no test
    // here.
    makeClickable(m_pSmaller, [this] { setFontLevel(m_pFontBar->GetValue() - 1); });
    makeClickable(m_pLarger, [this] { setFontLevel(m_pFontBar->GetValue() + 1); });
    m_pFontBar->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { setFontLevel(m_pFontBar->GetValue()); });

    wxFont link = m_pLogin->GetFont();
    link.SetUnderlined(true);
    m_pLogin->SetFont(link);
    for (wxStaticText* t : {m_pLogin, m_pSmaller, m_pLarger})
        t->SetForegroundColour(wxColour(0, 0, 255));

    auto* status = new wxBoxSizer(wxVERTICAL);
    status->Add(m_pStatusText, 0, wxEXPAND);
    status->Add(m_pProgress, 0, wxEXPAND | wxTOP, 1);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : {static_cast<wxWindow*>(m_pPages[0]), static_cast<wxWindow*>(m_pPages[1]),
                        static_cast<wxWindow*>(m_pPages[2]), static_cast<wxWindow*>(m_pComparison),
                        static_cast<wxWindow*>(m_pIgnore)})
        row->Add(w, 0, wxALIGN_TOP);
    row->AddSpacer(20);
    // Of the width left after the fixed controls the status column takes four parts and the blank
    // stretch one: 500 spare pixels become 400 and 100.
    row->Add(status, 4, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(m_pSmaller, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(m_pFontBar, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(m_pLarger, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->Add(m_pLogin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->Add(m_pNews, 0, wxALIGN_CENTER_VERTICAL);
    SetSizer(row);

    loadTexts();
    m_pNews->Hide();
    m_pStatusText->Hide();
    m_pProgress->Hide();
    // The wrappers need the two windows made above. This panel owns them and the manager gets
    // plain pointers, which is why the destructor has to clear those slots.
    m_statusLabel = std::make_unique<CWxStatusLabel>(m_pStatusText);
    m_progressBar = std::make_unique<CWxProgressBar>(m_pProgress);
    CSportProjMgr::getInstance()->m_pStatusLabel = m_statusLabel.get();
    CSportProjMgr::getInstance()->m_pProgressBar = m_progressBar.get();
    // The frame's level is clamped to the slider's range. Setting the value raises no slider
    // event, so nothing is written back to the registry while starting.
    m_pFontBar->SetValue(std::clamp(m_frame.gridFontLevel(), 0, 2));
}

CDlgStatusBar::~CDlgStatusBar()
{
    // Notices stop first, so that none is delivered to a panel that is being taken apart.
    m_notices.unsubscribe();
    // Workers may be reporting into the windows right now: once the slots have let them go, none
    // is inside them any more and none reaches them, so they may be freed with the panel.
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    mgr->m_pStatusLabel.clearIf(m_statusLabel.get());
    mgr->m_pProgressBar.clearIf(m_progressBar.get());
}

// Runs at construction and again on a language change. The page texts are consecutive in button
// order: 653 Analysis, 654 Trace, 655 Beacon. The login label is redone too, because its
// logged-out form is a language text.
void CDlgStatusBar::loadTexts()
{
    for (int i = 0; i < 3; ++i)
        m_pPages[i]->SetLabel(langText(653 + i));
    m_pComparison->SetLabel(langText(656));
    m_pIgnore->SetLabel(langText(657));
    updateUserLabel();
}

// The label has three states: blank when there is no user service or no web client, the user's
// name while a token is held, and otherwise the login text.
void CDlgStatusBar::updateUserLabel()
{
    const BrowserServices_S& web = m_frame.services();
    // An unset webClientPresent does not blank the label; one that is set and answers false does.
    if (!web.lastUser || (web.webClientPresent && !web.webClientPresent()))
        m_pLogin->SetLabel(wxEmptyString);
    else
    {
        const BrowserWebUser_S user = web.lastUser();
        m_pLogin->SetLabel(user.hasToken ? wxString(user.name.GetString()) : langText(977));
    }
    // The new text has another width, so the row is laid out again.
    Layout();
}

void CDlgStatusBar::showNewsIcon()
{
    m_bNewsShown = true;
    m_pNews->Show();
    // A hidden window takes no room in a sizer, so the row must be laid out again for the icon to
    // get its place.
    Layout();
}

// Makes three independent toggle buttons act as one group. -1 matches no index and releases them
// all. SetValue raises no toggle event, so this does not come back into onPageButton.
void CDlgStatusBar::checkOnly(int button)
{
    for (int i = 0; i < 3; ++i)
        m_pPages[i]->SetValue(i == button);
}

void CDlgStatusBar::showFontControls(bool show)
{
    m_pSmaller->Show(show);
    m_pLarger->Show(show);
    m_pFontBar->Show(show);
    Layout();
}

void CDlgStatusBar::selectMapButton()
{
    m_pPages[kBtnAnalysis]->SetValue(false);
    m_pPages[kBtnTrace]->SetValue(true);
}

void CDlgStatusBar::broadcastPage(int page)
{
    // The choice lives on this stack frame, so a listener may use the pointer during the broadcast
    // but must not keep it.
    PageChoice_S choice;
    choice.page = page;
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_SHOW_PAGE, &choice);
}

// Reached from a click and from NOTIFY_SESSION_PAGE_TOGGLE. A click on a pressed toggle button
// releases it, so checkOnly presses the chosen one again as well as releasing the others.
void CDlgStatusBar::onPageButton(int button)
{
    checkOnly(button);
    showFontControls(false);
    switch (button)
    {
    case kBtnAnalysis:
        broadcastPage(3);
        break;
    case kBtnTrace:
        broadcastPage(2);
        break;
    default:
        // For a data log the third button leads to page 2, the page Trace also asks for; with
        // another race type, or with no session, it leads to page 4.
        broadcastPage(m_pCurSession && m_pCurSession->raceType == RACE_DATALOG ? 2 : 4);
        break;
    }
}

void CDlgStatusBar::onComparison()
{
    // The batch calculation is started on each press, even without a current session; the chooser
    // needs both a session and its service.
    m_frame.startSessionBatchCalc();
    if (m_pCurSession && m_frame.services().chooseCompareSessions)
        m_frame.services().chooseCompareSessions(m_frame, m_pCurSession->id);
}

// Rows built from the session and its comparison laps are split into texts and flags for the
// chooser. The flags that come back are copied into the rows, stored, and then announced.
void CDlgStatusBar::onIgnore()
{
    if (!m_pSessListDb || !m_pCurSession || m_pCurSession->id <= 0)
        return;
    // The choice is written into the session's lap analysis file: never into one that cannot be
    // read, whose laps would be shown as what could be read of them.
    CSessionFileDamage::Damaged_S analysis;
    analysis.kind = CSessionFileDamage::Kind_E::kAnalysis;
    analysis.path = sanaDbPath(CRegistrySetting::g_GetWorkspaceLocation(), m_pCurSession->id);
    if (!CSessionFileDamage::storeReadable(analysis.path, &analysis.reason))
    {
        wxMessageBox(wxString(sessionFileDamageText(analysis).GetString()), "Lapmira", wxOK | wxICON_ERROR, this);
        return;
    }
    CompareSessInfo_S* info1 = nullptr;
    CompareSessInfo_S* info2 = nullptr;
    m_pSessListDb->getCompareInfos(&info1, &info2);
    const bool metric = getUnitSetting()->m_nDistanceUnit == CUnitSetting::DIST_METRIC;
    std::vector<IgnoredLapRow_S> rows = buildIgnoredLapRows(*m_pCurSession, info1, info2, metric);
    std::vector<CString> lines;
    std::vector<bool> flags;
    for (const IgnoredLapRow_S& r : rows)
    {
        lines.push_back(r.text);
        flags.push_back(r.failed);
    }
    if (!m_frame.services().chooseIgnoredLaps || !m_frame.services().chooseIgnoredLaps(lines, flags))
        return;
    // The chooser works on the flag vector itself, so its length is tested again beside that of
    // the rows.
    for (size_t i = 0; i < rows.size() && i < flags.size(); ++i)
        rows[i].failed = flags[i];
    applyIgnoredLaps(*m_pSessListDb, *m_pCurSession, info1, info2, rows);
    // Sent after the store has the new choice: the record list rebuilds itself from the store on
    // this notice.
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_LAP_VALIDITY_CHANGED, nullptr);
}

// With a token the click opens the dashboard; without one it goes through client, service and
// network in that order and opens the login when all three are there.
void CDlgStatusBar::onLoginClick()
{
    // The dashboard can process events while it runs, so a further click on the label could get
    // here again; the flag keeps it from opening a second one.
    if (m_bDashboardOpen)
        return;
    const BrowserServices_S& web = m_frame.services();
    const bool hasToken = web.lastUser && web.lastUser().hasToken;
    if (!hasToken)
    {
        // A build without the web client says so instead of blaming the network.
        if (!web.webClientPresent || !web.webClientPresent())
        {
            wxMessageBox(langText(2100), "Lapmira", wxOK | wxICON_INFORMATION, this);
            return;
        }
        // No service set, or one that cannot be trusted with a login: the menu's words, not the
        // network's.
        if (m_frame.sayIfNoService())
            return;
        if (!m_frame.isNetworkAvailable())
        {
            wxMessageBox(langText(905), "Lapmira", wxOK | wxICON_INFORMATION, this);
            return;
        }
        if (web.runLoginDialog && web.runLoginDialog())
            updateUserLabel();
        return;
    }
    if (!web.runDashboard)
        return;
    const wxRect r = m_pLogin->GetScreenRect();
    m_bDashboardOpen = true;
    // The dashboard is given a screen position: the label's right edge, two pixels below its
    // bottom.
    web.runDashboard(r.GetRight(), r.GetBottom() + 2);
    m_bDashboardOpen = false;
    // The login state may have changed in the dashboard, so the label is read again.
    updateUserLabel();
}

void CDlgStatusBar::onNewsClick()
{
    m_frame.runNewsCommand();
}

void CDlgStatusBar::setFontLevel(int level)
{
    if (level < 0 || level > 2)
    {
        // The slider is put back inside its range even when the level is refused. A+ at level 2
        // asks for 3 and leaves everything at 2.
        m_pFontBar->SetValue(std::clamp(m_pFontBar->GetValue(), 0, 2));
        return;
    }
    m_pFontBar->SetValue(level);
    // The frame must hold the new level before the refresh is posted, because the record list asks
    // the frame for it when it rebuilds.
    m_frame.setGridFontLevel(level);
    CRegistrySetting::g_SetGridFontLevel(level);
    m_frame.postRefreshSessionGrid();
}

void CDlgStatusBar::onNotice(const CNotice& notice)
{
    switch (notice.code())
    {
    case NOTIFY_SESSION_SELECTED: {
        // The pointer is fetched again on each selection: the list owns the record, and the one
        // held before may be gone.
        m_pCurSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
        if (m_pCurSession)
        {
            // Data log and rally sessions switch off Analysis, Trace, comparison and ignored laps.
            // Beacon is left as it is, so it stays available for them.
            const bool pages =
                m_pCurSession->raceType != RACE_DATALOG && m_pCurSession->raceType != RACE_RALLY;
            m_pPages[kBtnAnalysis]->Enable(pages);
            m_pPages[kBtnTrace]->Enable(pages);
            m_pComparison->Enable(pages);
            m_pIgnore->Enable(pages);
        }
        else
            checkOnly(-1);
        break;
    }
    case NOTIFY_LANGUAGE_CHANGED:
        loadTexts();
        break;
    case NOTIFY_TREE_NODE_SELECTED:
        if (!notice.treeSelection())
            break;
        // Kind 0 is also the test on which the record list reloads itself. The list is then in
        // front, so no page button stays pressed and the font controls are shown.
        if (notice.treeSelection()->kind == 0)
        {
            checkOnly(-1);
            showFontControls(true);
        }
        else
            showFontControls(false);
        break;
    case NOTIFY_SESSION_PAGE_TOGGLE: {
        const std::optional<int> page = notice.sessionPageToggle();
        // The number is a button index, not a page number. A double click on a data log sends 2,
        // which presses Beacon and so broadcasts page 2.
        if (page && *page >= 0 && *page <= 2)
            onPageButton(*page);
        break;
    }
    case NOTIFY_SHOW_IGNORED_LAPS:
        onIgnore();
        break;
    default:
        break;
    }
}
