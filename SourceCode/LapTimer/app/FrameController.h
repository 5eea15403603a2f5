#pragma once
// One concern of the main frame (the device import, the web account, capture and export, the
// legacy conversion, the timers and notices) with its own state behind a narrow interface. The
// frame core owns one of each, hands every timer tick to them in turn and stops their workers
// when it goes. A controller is handed the narrow interfaces it uses (frameHost_V and a sibling's
// interface, FrameHost.h), and reaches other controllers only through them.
//
// Adding a concern: a class deriving from this one in its own file pair in app/, taking the
// interfaces it needs, a member and an accessor in CMainFrameCore, created and registered
// (addController) in the core's constructor.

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
    CFrameController() = default;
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
};
