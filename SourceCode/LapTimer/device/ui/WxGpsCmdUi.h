#pragma once
// The configuration commands' progress window and messages in the running program: the
// device work runs on the progress window's worker while the GUI thread keeps serving events
// (timers keep ticking, every other window is disabled), and messages are the program's
// message boxes. The application hands one to the serial commands at start-up.

#include "DevClock.h"
#include "GPSCmdObj.h"
#include "GpsCmdUi.h"

class CWxGpsCmdUi : public gpsCmdUi_V
{
public:
    // The progress windows' show and linger delays run on the clock.
    explicit CWxGpsCmdUi(devClock_V& clock = systemDevClock()) : m_clock(clock) {}

    std::unique_ptr<gpsProgressWindow_V> openProgress() override;
    void message(const CString& text, GuiMessageKind_E kind) override;
    void waitCursor(bool on) override;

private:
    devClock_V& m_clock;
};

// Hands a CWxGpsCmdUi to the process's serial commands (CGPSCmdObj) for its lifetime, and takes
// it back at the end (the application, tests).
class CScopedWxGpsCmdUi
{
public:
    explicit CScopedWxGpsCmdUi(devClock_V& clock = systemDevClock()) : m_ui(clock)
    {
        CGPSCmdObj::getInstance()->setUi(&m_ui);
    }
    ~CScopedWxGpsCmdUi() { CGPSCmdObj::getInstance()->setUi(nullptr); }
    CScopedWxGpsCmdUi(const CScopedWxGpsCmdUi&) = delete;
    CScopedWxGpsCmdUi& operator=(const CScopedWxGpsCmdUi&) = delete;

private:
    CWxGpsCmdUi m_ui;
};
