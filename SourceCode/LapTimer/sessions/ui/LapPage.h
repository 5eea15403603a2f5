#pragma once
// The lap main page's side of its panels, declared below every panel that implements it (the
// session browser's record list and status panel are the lowest).

// What the lap main page asks of a panel beyond being a window. A panel implements the parts
// it has; the rest do nothing.
class lapPage_V
{
public:
    virtual ~lapPage_V() = default;
    // Record list: keep the grid's sort order and column layout.
    virtual void saveGridLayout() {}
    // Shown by notification 307 (charts: visible-area timer and panes; analysis: rebuild and
    // repaint; beacon page: trace area and comparison traces).
    virtual void preparePage() {}
    virtual void setTraceRotation(int heading, bool repaint) { (void)heading, (void)repaint; }
    virtual void setTraceCenter(double lat, double lon) { (void)lat, (void)lon; }
    // Charts: the replay and its single steps (the arrow keys step it while it runs).
    virtual bool isReplayRunning() const { return false; }
    virtual void replayStep(bool forward) { (void)forward; }
    // Charts: the replay stops (before a device read or a read of downloaded logs).
    virtual void stopReplay() {}
    // Record list: reload its rows (frame message 1124).
    virtual void reloadRecords() {}
    // Every page reloads the current session its own way after a catalogue update (1125).
    virtual void reloadCurrentSession() {}
    // The current session's track was assigned again; the analysis also forgets its reference
    // lap, which may have been timed on the old gates.
    virtual void reloadForNewTrack() { reloadCurrentSession(); }
    // The frame's gate list of the current track changed (its lines, not the session).
    virtual void reloadTrackGates() {}
    // Status panel: the news icon, and the user's name or the login text.
    virtual void showNewsIcon() {}
    virtual void updateUserLabel() {}
    // Status panel: the report pages' go-to-map checks the map button (nothing is sent).
    virtual void selectMapButton() {}
    // Session tree: the first group selection, once every page exists.
    virtual void selectInitialGroup() {}
};
