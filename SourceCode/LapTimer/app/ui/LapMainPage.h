#pragma once
// The lap main page: a splitter with the session tree on the left (260 px) and, on the right, a
// book without tabs whose pages 0 to 4 are switched by notifications. Every panel comes from a
// factory in one table (lapMainPanelTable); a panel whose window has not landed yet is a named
// placeholder.

#include "BeaconViews.h"
#include "FrameCommands.h"
#include "LapPage.h"
#include "MainFrameCore.h"
#include "NoticeSubscription.h"

#include <wx/colour.h>
#include <wx/panel.h>

#include <cstddef>

class CMainFrame;
class wxSimplebook;
class wxSplitterWindow;
class wxWindow;

// Where a panel goes.
enum LapPanelSlot_E : int
{
    kSlotStatusPanel = -2, // the frame's top row
    kSlotTreePanel = -1,   // left column
    // 0..4: the right-hand book's pages (LapMainPageIndex_E)
};

struct LapPanelFactory_S
{
    int slot;
    const char* name; // the window's name
    wxColour colour;  // panel colour; invalid: the panel's own
    wxWindow* (*create)(wxWindow* parent, CMainFrame& frame, const LapPanelFactory_S& entry);
};
// Top-row panel, tree panel, then the pages in index order.
const LapPanelFactory_S* lapMainPanelTable(size_t& count);
// The slot's entry: the table's, or the one a test put in its place.
const LapPanelFactory_S* findLapPanel(int slot);
// Tests put another window (a placeholder) in a slot; null gives the slot back to the table.
void overrideLapPanel(int slot, wxWindow* (*create)(wxWindow*, CMainFrame&, const LapPanelFactory_S&));
// The factory of the named placeholder.
wxWindow* createPlaceholderPanel(wxWindow* parent, CMainFrame& frame, const LapPanelFactory_S& entry);

// The stand-in for a panel whose window lands later: shows its name and notes what it is asked
// to do, so the routing can be checked.
class CPlaceholderPanel : public wxPanel, public lapPage_V
{
public:
    CPlaceholderPanel(wxWindow* parent, const LapPanelFactory_S& entry);

    void saveGridLayout() override { ++m_nSaveLayoutCalls; }
    void preparePage() override { ++m_nPrepareCalls; }
    void setTraceRotation(int heading, bool repaint) override;
    void setTraceCenter(double lat, double lon) override;
    bool isReplayRunning() const override { return m_bReplayRunning; }
    void replayStep(bool forward) override { forward ? ++m_nStepsForward : ++m_nStepsBack; }
    void reloadRecords() override { ++m_nReloadRecords; }
    void reloadCurrentSession() override { ++m_nReloadSession; }
    void showNewsIcon() override { ++m_nNewsIcon; }
    void updateUserLabel() override { ++m_nUserLabel; }

    bool m_bReplayRunning = false;
    int m_nStepsForward = 0;
    int m_nStepsBack = 0;
    int m_nSaveLayoutCalls = 0;
    int m_nPrepareCalls = 0;
    int m_nReloadRecords = 0;
    int m_nReloadSession = 0;
    int m_nNewsIcon = 0;
    int m_nUserLabel = 0;
    int m_nRotationCalls = 0;
    int m_nRepaints = 0;
    int m_nHeading = 0;
    int m_nCenterCalls = 0;
    double m_dCenterLat = 0;
    double m_dCenterLon = 0;
};

class CLapMainPage : public lapMainPageUi_V, private beaconViews_V
{
public:
    explicit CLapMainPage(CMainFrame& frame);
    ~CLapMainPage() override;
    CLapMainPage(const CLapMainPage&) = delete;
    CLapMainPage& operator=(const CLapMainPage&) = delete;

    // Builds the splitter and its panels inside `parent`; false at the first panel that cannot
    // be made (the ones before it stay).
    bool createPages(wxWindow* parent);

    wxSplitterWindow* splitter() const { return m_pSplitter; }
    wxSimplebook* rightBook() const { return m_pRightBook; }
    wxWindow* treePanel() const { return m_pTreePanel; }
    wxWindow* page(int index) const;
    int shownPage() const;
    // The top row's status panel, found under the frame by its table name.
    lapPage_V* statusPanel() const;
    // The arrow keys step a running chart replay; true when the key did that.
    bool stepReplayByKey(int keyCode);
    // Frame messages 1124 and 1125.
    void reloadRecordList();
    void reloadAllPages();
    // The chart page's replay stops.
    void stopChartReplay();
    // The frame's gate list changed: the pages that draw it take it again.
    void reloadTrackGates();

    // lapMainPageUi_V, GUI thread.
    void selectPage(int index) override;
    void saveRecordListLayout() override;
    void preparePage(int index) override;
    void setTraceRotation(int owner, int heading, bool repaint) override;
    void setTraceCenter(int owner, double lat, double lon) override;

private:
    // beaconViews_V: the track assignment asks the pages to reload the current session. Done
    // once the assignment has ended, on the GUI thread: the assignment publishes its gates and
    // lets go of its lock only when it returns.
    void reloadSessionViews() override;
    void reloadBeaconViews() override;

    void onNotice(const CNotice& notice);
    lapPage_V* pageBehaviour(int owner) const;

    CMainFrame& m_frame;
    wxSplitterWindow* m_pSplitter = nullptr;
    wxWindow* m_pTreePanel = nullptr;
    wxSimplebook* m_pRightBook = nullptr;
    wxWindow* m_pages[kPageCount] = {};
    CNoticeSubscription m_notices;
};
