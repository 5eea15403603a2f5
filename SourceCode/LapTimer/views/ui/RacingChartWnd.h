#pragma once
// The curve chart of the chart panel: the laps of the comparison model as stacked rows of
// curves over time or distance (views/RacingChartCore computes and paints them), with three
// buttons at the right edge (settings, zoom in, zoom out), a hover cursor shared with the other
// views through the chart-cursor notification, and a pop-up menu on a point that labels it or
// sets the lap's marks. Paints double-buffered through a wxGraphicsContext.

#include "NoticeSubscription.h"
#include "RacingChartCore.h"

#include <wx/window.h>

#include <functional>
#include <vector>

class wxButton;
class wxMenu;
class wxScrollBar;

class CRacingChartWnd : public wxWindow
{
public:
    using PosChangedFn = void (*)(void* user, double seconds, int byUser);
    using CfgChangedFn = void (*)(void* user);

    enum
    {
        ID_CONFIG = 7777,
        ID_ZOOM_IN = 7778,
        ID_ZOOM_OUT = 7779,
    };
    // Point menu commands.
    enum PointCmd_E
    {
        CMD_NONE = 0,
        CMD_DELETE = 1,
        CMD_RED,
        CMD_GREEN,
        CMD_WHITE,
        CMD_MARK1,
        CMD_MARK2,
        CMD_CANCEL,
    };

    CRacingChartWnd(wxWindow* parent, int64_t unit, wxWindowID id = wxID_ANY);
    ~CRacingChartWnd() override;

    CRacingChartCore& core() { return m_core; }
    void setLapColor(int lap, COLORREF colour);
    // Takes the laps of the comparison model; the x axis starts over.
    void loadCompareLaps();
    void resetRange();
    void setReplayState(int state, double seconds);
    void setSplitTimes(const double* times, int count);
    // The gates of the panel's analysis mode and each lap's split records through them (one
    // list per lap, kept by reference); null or no gates goes back to the session's gates.
    void setAnalysisGates(const Beacon_S* gates, int count, const int* pointIdx,
                          const std::vector<SplitRecord_S>* splitLists);
    void scrollBy(int code, int pos);
    void clearCursor();
    void updateScrollBar();
    void zoomIn();
    void zoomOut();
    // The settings dialog, modal; on OK the rows and axis follow the options.
    void openSettings();
    // The action of a point-menu command on the hovered point.
    void applyPointCommand(int cmd);
    // Paints what the screen would show onto any canvas.
    void paintTo(ChartCanvas_V& canvas);

    bool hitConfigButton(const wxPoint& p) const;
    int hitZoomButton(const wxPoint& p) const;
    bool frameReady() const { return m_bFrameReady; }
    bool configOpen() const { return m_bConfigOpen; }
    int notifyId() const { return m_notices.id(); }
    wxButton* configButton() const { return m_pBtnConfig; }
    wxButton* zoomInButton() const { return m_pBtnZoomIn; }
    wxButton* zoomOutButton() const { return m_pBtnZoomOut; }

    // Set by the panel.
    wxScrollBar* m_pScrollBar = nullptr;
    void* m_pPosUser = nullptr;
    PosChangedFn m_pfnPosChanged = nullptr;
    void* m_pCfgUser = nullptr;
    CfgChangedFn m_pfnCfgChanged = nullptr;
    // Chooses from the point menu; the default pops it up at the mouse. Items are the menu's
    // commands in order, CMD_NONE standing for a separator.
    std::function<int(const std::vector<int>& items)> m_menuChooser;

private:
    void onNotice(const CNotice& notice);
    void readOptions(bool drag);
    void broadcastCursor();
    void placeButtons();
    void showPointMenu();
    int popUpMenu(const std::vector<int>& items);
    void onPaint(wxPaintEvent& e);
    void onSize(wxSizeEvent& e);
    void onMotion(wxMouseEvent& e);
    void onLeftDown(wxMouseEvent& e);
    void onLeftUp(wxMouseEvent& e);
    void onCaptureLost(wxMouseCaptureLostEvent& e);
    void endReplayDrag();
    // Resize while dragging the replay box, the hand over it, else the arrow.
    void updateCursor(const wxPoint& p);
    void onLeave(wxMouseEvent& e);
    void onButton(wxCommandEvent& e);

    CRacingChartCore m_core;
    bool m_bFrameReady = true;
    bool m_bConfigOpen = false;
    bool m_bPoiAtClick = false;
    wxPoint m_ptLastMouse;
    wxFont m_font;
    wxButton* m_pBtnConfig = nullptr;
    wxButton* m_pBtnZoomIn = nullptr;
    wxButton* m_pBtnZoomOut = nullptr;
    CNoticeSubscription m_notices;
};
