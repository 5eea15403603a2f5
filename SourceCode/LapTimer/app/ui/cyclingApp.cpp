#include "cyclingApp.h"

#include "MainFrame.h"
#include "hxlImageCodecWx.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> g_stopRequested{false};

void onStopSignal(int)
{
    g_stopRequested = true;
}
}

bool CcyclingApp::OnInit()
{
    // A terminating signal closes the main window the normal way, so shut-down runs in full.
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    m_signalTimer.Bind(wxEVT_TIMER, &CcyclingApp::onSignalPoll, this);
    m_signalTimer.Start(100);
    // The project store cuts older projects' pictures into tiles through the toolkit's images.
    installWxImageCodec();

    m_pMainFrame = new CMainFrame();
    SetTopWindow(m_pMainFrame);
    m_pMainFrame->Show();
    return true;
}

int CcyclingApp::OnExit()
{
    m_signalTimer.Stop();
    return wxApp::OnExit();
}

void CcyclingApp::onSignalPoll(wxTimerEvent&)
{
    if (!g_stopRequested.exchange(false))
        return;
    if (m_pMainFrame)
        m_pMainFrame->Close(true);
    else
        ExitMainLoop();
}
