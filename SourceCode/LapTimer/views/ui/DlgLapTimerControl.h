#pragma once
// The session tree panel of the lap main page: a track filter, the tree of session groups (the
// circuit categories under the analysis node, drag, data log, roadbook, the marked groups by
// mark name, the current session and an attached device), and under it the current session's
// track name, "Change Track", the small map of the current session (which also shows the chart
// trace's visible area as a frame) and its rotation bar. A click on a group
// tells the program through notification 305 which sessions the list shows.
//
// GUI thread; notifications from other threads (the device watcher's 308) are handed over.

#include "BrowserServices.h"
#include "SessionTreeModel.h"

#include "LapPage.h"
#include "NoticeSubscription.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include <vector>

class CLocalTrackDb;
class CRacingTraceWnd;
class CSessListDb;
class CTrackMapDb;
class wxBitmapButton;
class wxButton;
class wxChoice;
class wxSlider;
class wxStaticText;
struct SessList_S;

// The record of every tree item.
struct TreeNodeData_S
{
    int kind = 0; // 0 session group, 1 device node, 3 current-session node, -1 separator
    int listKind = 0;
    bool marked = false;
    CString markName;
};

class CDlgLapTimerControl : public wxPanel, public lapPage_V
{
public:
    enum ControlId_E
    {
        kIdTrackFilter = 1443,
        kIdTree = 1380,
        kIdChangeTrack = 1265,
        kIdTrackName = 1671,
        kIdSmallMap = 1433,
        kIdRotation = 1648,
        kIdRotateButton = 1649,
        kRotationTimerId = 100,
    };

    CDlgLapTimerControl(wxWindow* parent, browserFrame_V& frame, const wxString& name = "ControlWindow");
    ~CDlgLapTimerControl() override;

    // Selects the group of the newest session's race type and tells the program; the device
    // node may prompt for a read from then on.
    void selectInitialGroup() override;
    // After a re-analysis, a track change or a catalogue refresh.
    void refreshCurSession();
    void reloadCurrentSession() override { refreshCurSession(); }
    void reloadTrackGates() override;
    void setTraceRotation(int heading, bool repaint) override;
    // A device was given a new name: the node shows it.
    void setDeviceName(const CString& name);
    // Notification 308: the device node appears, changes or goes.
    void applyDeviceState(const struct DeviceStateInfo_S& info);
    bool isReady() const { return m_bReady; }

    // The user's actions, as the window's events run them.
    void clickItem(const wxTreeItemId& item);
    void rightClickItem(const wxTreeItemId& item);
    void onTrackFilterChanged();
    void onRotationMoved();
    void onChangeTrack();
    void storeRotation();

    wxTreeCtrl* tree() const { return m_pTree; }
    wxChoice* trackCombo() const { return m_pTrackCombo; }
    wxStaticText* trackNameLabel() const { return m_pTrackName; }
    wxSlider* rotationBar() const { return m_pRotation; }
    wxBitmapButton* rotateButton() const { return m_pRotateButton; }
    wxButton* changeTrackButton() const { return m_pChangeTrack; }
    CRacingTraceWnd* smallMap() const { return m_pSmallMap; }
    wxTreeItemId analysisNode() const { return m_analysis; }
    wxTreeItemId categoryNode(int category) const { return m_categories[category - 1]; }
    wxTreeItemId groupNodeOfRaceType(int raceType) const;
    wxTreeItemId separator(int index) const { return m_separators[index]; }
    wxTreeItemId currentSessionNode() const { return m_current; }
    wxTreeItemId markedGroupNode(int group) const { return m_marked[group]; }
    wxTreeItemId deviceNode() const { return m_device; }
    const TreeNodeData_S* nodeData(const wxTreeItemId& item) const;
    int mapRotation() const { return m_nMapRotation; }
    int notifyId() const { return m_notices.id(); }

private:
    void onNotice(const CNotice& notice);

    wxTreeItemId appendRoot(const wxString& text, const TreeNodeData_S& data, int image);
    void createFixedItems();
    // The frame's legacy conversion is still to run: the counts come from the old documents.
    bool isLegacyMode() const;
    void countTreeGroups();
    void buildSessionTree(bool markedOnly);
    void rebuildAll();
    void updateCurrentSessionNode();
    void fillTrackCombo();
    void updateTrackNameLabel();
    void selectTreeNode(const wxTreeItemId& item);
    void broadcastRotation(int heading, bool fromUser);
    bool isSelectable(const wxTreeItemId& item) const;
    // Names never set (the file's unset line) and no editor open.
    bool categoryNamesNeverSet() const;
    void askCategoryNamesOnce();
    void openCategoryEditor();
    void insertDeviceNode();
    void onSessionSelected();
    // Where a node's text starts at this level (1: the top nodes), in the tree's pixels.
    int nodeTextLeft(int level) const;
    // The right edge of the widest node's text, the current session's aside.
    int widestNodeRight() const;
    // Widens the tree's column, up to a third of the window, to show every node's text whole.
    void fitColumnToNodes();
    void layoutControls();
    void showAreaFrame(const double* corners);
    bool forwardMouseToSmallMap(wxMouseEvent& event);

    browserFrame_V& m_frame;
    CSessListDb* m_pSessListDb;
    CTrackMapDb* m_pTrackMapDb;
    CLocalTrackDb* m_pLocalTrackDb;
    SessList_S* m_pCurSession = nullptr;

    wxChoice* m_pTrackCombo = nullptr;
    wxTreeCtrl* m_pTree = nullptr;
    wxButton* m_pChangeTrack = nullptr;
    wxStaticText* m_pTrackName = nullptr;
    CRacingTraceWnd* m_pSmallMap = nullptr;
    // What the small map draws from: the track's gate lines and, for a session without laps,
    // a copy of its row.
    std::vector<CString> m_gateLines;
    wxSlider* m_pRotation = nullptr;
    wxBitmapButton* m_pRotateButton = nullptr;
    wxTimer m_rotationTimer;
    wxWeakRef<wxDialog> m_pEditor; // the category name editor while it is open

    SessionTreeCounts_S m_counts;
    wxTreeItemId m_root;
    wxTreeItemId m_analysis;
    wxTreeItemId m_categories[4];
    wxTreeItemId m_drag;
    wxTreeItemId m_dataLog;
    wxTreeItemId m_roadbook;
    wxTreeItemId m_separators[3];
    wxTreeItemId m_current;
    wxTreeItemId m_marked[kMarkedGroupCount];
    wxTreeItemId m_device;

    int m_nLastListKind = 0;
    bool m_bLastMarked = false;
    int m_nTrackFilter = 0;
    int m_nMapRotation = 0;
    double m_dLastRotation = 0;
    bool m_bReady = false;
    bool m_bFitting = false;        // the column is being fitted to the nodes
    wxString m_strCurrentNodeTip;   // its whole text when it is shown shortened
    bool m_bDeviceAttached = false;
    int m_nDeviceType = -1;
    CString m_strDeviceModel;
    CString m_strDeviceName;
    CNoticeSubscription m_notices;

    // "model (name)" for a device on a drive, "Device Name" in the user's language standing for
    // a name it has not been given; the model alone for a serial receiver.
    CString deviceNodeText() const;
};
