#include "SportProjMgr.h"
#include "StatusWindowsWx.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <atomic>
#include <thread>

namespace
{
// A gauge that notes whether it was ever changed off the GUI thread.
class CCheckedGauge : public wxGauge
{
public:
    using wxGauge::wxGauge;
    void SetValue(int pos) override
    {
        if (!wxIsMainThread())
            offThread = true;
        wxGauge::SetValue(pos);
    }
    std::atomic<bool> offThread{false};
};

// A gauge that counts its changes outside itself, so a change run on the freed gauge shows.
class CCountingGauge : public wxGauge
{
public:
    CCountingGauge(wxWindow* parent, int& changes) : wxGauge(parent, wxID_ANY, 100), m_changes(changes) {}
    void SetValue(int pos) override
    {
        ++m_changes;
        wxGauge::SetValue(pos);
    }

private:
    int& m_changes;
};
}

TEST(StatusWindowsWx, AWorkerMovesTheRealGaugeThroughTheGuiThread)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "status");
    auto* gauge = new CCheckedGauge(frame, wxID_ANY, 100);
    auto* label = new wxStaticText(frame, wxID_ANY, "");
    frame->Show();
    CWxProgressBar bar(gauge);
    CWxStatusLabel text(label);
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    mgr->m_pProgressBar = &bar;
    mgr->m_pStatusLabel = &text;

    std::atomic<bool> done{false};
    std::thread worker([&] {
        mgr->showProgressBar();
        for (int i = 0; i <= 100; i += 5)
            mgr->setProgress(i, CString(L"Update Tracks ") + std::to_wstring(i).c_str());
        mgr->setProgress(250, L"past the end");
        done = true;
    });
    while (!done)
        wxTheApp->Yield(true);
    worker.join();
    wxTheApp->Yield(true);

    EXPECT_EQ(gauge->GetValue(), 100);
    EXPECT_EQ(label->GetLabel(), "past the end");
    EXPECT_TRUE(gauge->IsShown());
    EXPECT_FALSE(gauge->offThread);

    mgr->hideProgressBar();
    wxTheApp->Yield(true);
    EXPECT_FALSE(gauge->IsShown());
    EXPECT_FALSE(label->IsShown());

    mgr->m_pProgressBar = nullptr;
    mgr->m_pStatusLabel = nullptr;
    frame->Destroy();
    wxTheApp->Yield(true);
}

TEST(StatusWindowsWx, ChangesStillQueuedWhenTheControlGoesAreDropped)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "status");
    int changes = 0;
    auto* gauge = new CCountingGauge(frame, changes);
    auto* label = new wxStaticText(frame, wxID_ANY, "");
    // Owned apart from the controls, as the status bar's are; the controls go first here.
    CWxProgressBar bar(gauge);
    CWxStatusLabel text(label);
    std::thread worker([&] {
        bar.setPos(40);
        bar.show(true);
        text.setText(L"queued");
    });
    worker.join();
    delete frame;
    // Left after the controls went: a worker's change now reaches nothing.
    std::thread late([&] { bar.setPos(60); });
    late.join();
    wxTheApp->Yield(true);
    EXPECT_EQ(changes, 0);
}
