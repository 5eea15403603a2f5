#pragma once
// The legacy data conversion as the frame runs it: the start-up decision the application hands
// over, the version check of the beacon files, the conversion thread (one CDbConversion pass),
// timer 4 that follows it, writes the pass counter and asks for the restart, and the restart
// mark the window reads when it goes.
//
// States: 0 none, 1 to run in this start, 2 running, 3 a pass ended with tracks left (restart),
// 4 all done (restart), 5 finished in the previous run. Threads: the pass writes the state, the
// step and the progress; timer 4 reads them on the GUI thread.

#include "FrameController.h"
#include "FrameHost.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <thread>

class CDbConversionController : public CFrameController
{
public:
    explicit CDbConversionController(frameHost_V& frame);
    ~CDbConversionController() override;

    bool onTimer(int id) override;
    void joinWorkers() override;

    // The application's start-up decision, before the frame is created.
    void setStartState(int state, int step);
    // Before the window is made: whether the stored AppVer predates the beacon file format.
    void checkAppVersion();
    bool oldAppVersion() const { return m_bOldAppVersion; }
    // The stored AppVer is older than the version that changed the beacon files.
    static bool isOldAppVersion(const CString& appVer);
    // Once the window exists: state 1 disables the frame and starts the conversion thread;
    // states 2 and 5 run timer 4. False when the timer cannot run (the frame stops creating).
    bool startAtCreate();
    int state() const { return m_nDbConvertState; }
    // A pass runs or its restart is pending (the workspace must not change under it).
    bool isRunning() const;
    // Timer 4 closed the frame for a restart.
    bool restartRequested() const { return m_bRestart; }

    // The pass's side (CDbConversion, on the conversion thread).
    int step() const { return m_nConvertStep; }
    void setStep(int step) { m_nConvertStep = step; }
    void setState(int state) { m_nDbConvertState = state; }
    int progressIndex() const { return m_nProgressIndex; }
    void setProgressIndex(int index) { m_nProgressIndex = index; }
    void countProgress() { ++m_nProgressIndex; }
    void setProgressTotal(int total) { m_nProgressTotal = total; }

private:
    friend class CFrameControllerProbe;

    void onDbConvertTimer();

    frameHost_V& m_frame;

    bool m_bOldAppVersion = false;
    std::atomic<int> m_nDbConvertState{0};
    std::atomic<int> m_nConvertStep{0};
    std::atomic<int> m_nProgressIndex{0};
    std::atomic<int> m_nProgressTotal{0};
    std::atomic<bool> m_bRestart{false};
    std::thread m_convertThread;
};
