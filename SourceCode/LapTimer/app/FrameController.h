#pragma once
// One concern of the main frame (the device import, the web account, capture and export, the
// legacy conversion, the timers and notices) with its own state behind a narrow interface. The
// frame core owns one of each, hands every timer tick to them in turn and stops their workers
// when it goes; controllers reach each other only through the core's accessors.
//
// Adding a concern: a class deriving from this one in its own file pair in app/, a member and an
// accessor in CMainFrameCore, created and registered (addController) in the core's constructor.

class CMainFrameCore;

// done / total * 100 in single precision, cut to a whole number; 0 for a total of 0 (the
// progress bar of the timers that follow a worker).
inline int ratioPercent(int done, int total)
{
    if (total == 0)
        return 0;
    return static_cast<int>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
}

class CFrameController
{
public:
    explicit CFrameController(CMainFrameCore& frame) : m_frame(frame) {}
    virtual ~CFrameController() = default;
    CFrameController(const CFrameController&) = delete;
    CFrameController& operator=(const CFrameController&) = delete;

    // A tick of frame timer `id` (FrameTimer_E), GUI thread; false when the timer is not this
    // controller's.
    virtual bool onTimer(int id)
    {
        (void)id;
        return false;
    }
    // The frame is going: g_bAppClosing is set and the frame's jobs are joined. Joins the
    // workers that use the window.
    virtual void stopWorkers() {}
    // The core's destructor, after stopWorkers(): joins whatever thread may still run.
    virtual void joinWorkers() {}

protected:
    CMainFrameCore& m_frame;
};
