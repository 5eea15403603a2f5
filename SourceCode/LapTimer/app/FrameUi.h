#pragma once
// What the toolkit-free frame core may ask of the main window. The window implements it; tests
// put a scripted fake in its place. Every member may be called from any thread: the window's
// implementation does the work on the GUI thread (a worker's question waits for the answer).

#include "MessageBoxStyles.h"

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

struct CapturedImage_S;

// What openFileOrAddress may open.
enum OpenTargetKind_E
{
    kOpenRefused,
    kOpenWebAddress, // http:// or https://
    kOpenLocalFile,  // an absolute path to an existing file or folder
};
OpenTargetKind_E classifyOpenTarget(const CString& target);

class frameUi_V
{
public:
    virtual ~frameUi_V() = default;

    // Enables or disables the whole main window (long jobs keep it disabled while they run).
    virtual void enableFrame(bool enable) = 0;
    // The wait cursor while a web request runs on a worker; calls nest (GUI thread).
    virtual void setBusy(bool busy) { (void)busy; }
    // Shows a message box and returns the button chosen (FrameAnswer_E).
    virtual int messageBox(const CString& text, const CString& caption, unsigned style) = 0;
    // Queues one of the frame messages (FrameCommands.h) for the GUI thread; never waits.
    virtual void postFrameMessage(unsigned message, intptr_t wParam, intptr_t lParam) = 0;
    // Repaints the frame and its pages.
    virtual void refreshViews() = 0;
    // Opens a local file with its default program, or an http(s) address in the browser;
    // false when the target is refused or nothing could be started.
    virtual bool openFileOrAddress(const CString& target) = 0;
    // Starts (or restarts) frame timer `id` with the period; false when it cannot run.
    virtual bool setTimer(int id, int milliseconds) = 0;
    virtual void killTimer(int id) = 0;

    // Closes the main window as the user would (the program then ends).
    virtual void closeFrame() = 0;
    // The lap main page's panels: the record list reloads its rows (1124); every page reloads
    // the current session after a catalogue update (1125).
    virtual void reloadRecordList() = 0;
    virtual void reloadAllPages() = 0;
    // The chart panel's replay stops (a device read or a read of downloaded logs begins).
    virtual void stopChartReplay() {}
    // The current track's gate list changed: the beacon page and the chart's trace show it and
    // the gate tools follow it.
    virtual void reloadTrackGates() {}
    // The status panel: its news icon, and the user's name or the login text.
    virtual void showNewsIcon() = 0;
    virtual void updateUserLabel() = 0;
    // The export wizard over these sessions (decimal ids), modal.
    virtual void runExportWizard(const std::vector<CString>& sessionIds) = 0;
    // The restart countdown after a conversion pass, modal.
    virtual void runDbConvertRestartDialog() = 0;
    // The client area of the shown page of the lap main page; false when nothing was captured.
    virtual bool capturePage(CapturedImage_S& out) = 0;
};

// The window of a core that runs without one: every question is cancelled, no timer runs,
// nothing is shown.
class CNoWindowUi : public frameUi_V
{
public:
    void enableFrame(bool) override {}
    int messageBox(const CString&, const CString&, unsigned) override { return kIdCancel; }
    void postFrameMessage(unsigned, intptr_t, intptr_t) override {}
    void refreshViews() override {}
    bool openFileOrAddress(const CString&) override { return false; }
    bool setTimer(int, int) override { return false; }
    void killTimer(int) override {}
    void closeFrame() override {}
    void reloadRecordList() override {}
    void reloadAllPages() override {}
    void showNewsIcon() override {}
    void updateUserLabel() override {}
    void runExportWizard(const std::vector<CString>&) override {}
    void runDbConvertRestartDialog() override {}
    bool capturePage(CapturedImage_S&) override { return false; }
};
