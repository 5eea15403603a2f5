#pragma once
// The map trace window shared by the chart panel, the lap timer panel, the beacon editor, the
// cut-session dialog and the track selection: recorded positions on black seen from above with
// the track's gates, reference beacons, lanes, labels, the track picture and the overlays for
// the chart cursor, the replay and the mouse. Everything but the window lives in
// views/RacingTraceCore; owners configure it through core() and the window repaints.

#include "NoticeSubscription.h"
#include "RacingTraceCore.h"
#include "TraceGcCanvas.h"
#include "TracePlotWnd.h"
#include "TraceUndoHost.h"

#include <functional>
#include <memory>
#include <vector>

class hxlLine_C;
class wxButton;

class CRacingTraceWnd : public CTracePlotWnd, private traceHost_V
{
public:
    CRacingTraceWnd(wxWindow* parent, int unit, wxWindowID id = wxID_ANY);
    ~CRacingTraceWnd() override;

    CRacingTraceCore& core() { return m_core; }
    // The control of a core button (CRacingTraceCore::Button_E); null until it exists.
    wxButton* button(int b) const { return m_pButtons[b]; }
    // Shows the way points of a project line, fitted to the window (null: none). While a line
    // shows, this window is the map of the way-point edits made on it (undoHost()): a point moved
    // to a place on it gets that place's pixel, and its zoom decides which way points are visible.
    void showProjectLine(const hxlLine_C* line);
    bool showsProjectLine() const { return m_undoHost != nullptr; }
    // The map an edit made on this window hands to it; noUndoHost() while no line shows.
    std::shared_ptr<UndoHost_V> undoHost() const;

    // Chooses from a pop-up menu; the default shows it at the position. Tests replace it.
    std::function<int(const std::vector<TraceMenuItem_S>& items, int x, int y)> m_menuChooser;

private:
    void invalidate(bool erase) override;
    int chooseMenu(const std::vector<TraceMenuItem_S>& items, int x, int y) override;
    void defer(std::function<void()> fn) override;
    void buttonsChanged() override;

    void paintPlot(TraceCanvas_V& canvas, int width, int height) override;
    void pressed(wxMouseEvent& e) override;
    void released(wxMouseEvent& e) override;
    void onMotion(wxMouseEvent& e) override;
    void onDoubleClick(wxMouseEvent& e) override;
    void onCaptureLost(wxMouseCaptureLostEvent& e) override;
    void onSize(wxSizeEvent& e);
    void onButton(wxCommandEvent& e);
    void passNotice(const CNotice& notice);

    CRacingTraceCore m_core;
    // Only while a project line shows; undo entries of its edits hold it weakly.
    std::shared_ptr<CTraceUndoHost> m_undoHost;
    // After the core: it goes first, so no notice reaches a core being destroyed.
    CNoticeSubscription m_notices;
    CTraceImageLoaderWx m_loader;
    wxButton* m_pButtons[CRacingTraceCore::BTN_COUNT] = {};
};
