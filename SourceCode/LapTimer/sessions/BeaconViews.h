#pragma once
// What the track assignment asks of the views when it is run for a selection: reload what shows
// the current session's track. The GUI installs it; each call comes from the thread that runs
// the assignment, so the GUI side hands the work to its own thread.

class beaconViews_V
{
public:
    virtual ~beaconViews_V() = default;
    // The comparison sessions reset, the chart, the beacon page and the session's tree entry.
    virtual void reloadSessionViews() = 0;
    // The beacon page and the session tree panel (a rally session).
    virtual void reloadBeaconViews() = 0;
};
