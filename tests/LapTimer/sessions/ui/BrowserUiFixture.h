#pragma once
// The session browser's panels in a window of their own, on the stores of BrowserTest, with a
// fake frame (with its own empty browser services) and a notification recorder for each test.

#include "BrowserServices.h"

#include "LapTimer/sessions/BrowserFixture.h"
#include "LapTimer/sessions/FakeBrowserFrame.h"
#include "LapTimer/sessions/NotifyRecorder.h"
#include "support/ui/UiPump.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <memory>

namespace sessionstest
{
class BrowserUiTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        m_pHost = new wxFrame(nullptr, wxID_ANY, "browser test", wxDefaultPosition, wxSize(1000, 700));
        m_pHost->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_pHost->Show();
    }
    void TearDown() override
    {
        m_recorder.reset();
        wxWindow* host = m_pHost;
        host->Destroy();
        testenv::pumpUntil([host] { return !wxTopLevelWindows.Find(host); });
        BrowserTest::TearDown();
    }

    // Puts the panel into the window and lets it lay out.
    template <class Panel> Panel* show(Panel* panel)
    {
        m_pHost->GetSizer()->Add(panel, 1, wxEXPAND);
        m_pHost->Layout();
        testenv::pumpFor(std::chrono::milliseconds(20));
        return panel;
    }

    // Starts recording from here on.
    NotifyRecorder& record()
    {
        m_recorder = std::make_unique<NotifyRecorder>();
        return *m_recorder;
    }

    static void broadcast(unsigned code, void* data) { getAppNotifyRegistry().broadcast(-1, code, data); }
    void selectSession(int id)
    {
        SessionSelection_S sel;
        sel.session = sessions()->setCurSession(id);
        broadcast(NOTIFY_SESSION_SELECTED, &sel);
    }

    wxFrame* m_pHost = nullptr;
    FakeBrowserFrame m_frame;
    std::unique_ptr<NotifyRecorder> m_recorder;
};
} // namespace sessionstest
