// The status panel's label and bar against workers that report while the panel closes, as the
// screen capture's and the KMZ export's workers do. Also built under ThreadSanitizer
// (test_status_tsan), where a report through a window the panel has freed, or a slot read without
// its lock, fails the run.
#include "SportProjMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The panel's two windows; counts every report that reaches them.
struct CountingPanel : statusLabel_V, progressBar_V
{
    std::atomic<int> reports{0};
    void setText(const CString&) override { ++reports; }
    void show(bool) override { ++reports; }
    void setPos(int) override { ++reports; }
};

template <class Done> void waitUntil(Done done)
{
    while (!done())
        std::this_thread::yield();
}
} // namespace

TEST(StatusPanelClose, NoWorkerReachesThePanelsWindowsOnceItLetThemGo)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    for (int round = 0; round < 8; ++round)
    {
        auto panel = std::make_unique<CountingPanel>();
        mgr->m_pStatusLabel = panel.get();
        mgr->m_pProgressBar = panel.get();
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w)
            workers.emplace_back([&, w] {
                while (!stop)
                {
                    mgr->setProgress(w * 10, L"working");
                    mgr->showProgressBar();
                    mgr->showStatusText(L"saved");
                    setMainProgressPos(50);
                    mgr->hideProgressBar();
                    ++rounds;
                }
            });
        // The panel closes while every worker is reporting into it.
        waitUntil([&] { return panel->reports.load() >= 300; });
        mgr->m_pStatusLabel.clearIf(panel.get());
        mgr->m_pProgressBar.clearIf(panel.get());
        const int atClose = panel->reports.load();
        // Half the rounds free the windows at once, as the panel does; the others keep them to
        // count what still arrives.
        const bool freed = round % 2 == 0;
        if (freed)
            panel.reset();
        const int before = rounds.load();
        waitUntil([&] { return rounds.load() >= before + 300; });
        stop = true;
        for (std::thread& t : workers)
            t.join();
        if (!freed)
        {
            EXPECT_EQ(panel->reports.load(), atClose) << "a report reached the windows after the panel let them go";
        }
    }
    EXPECT_EQ(static_cast<statusLabel_V*>(mgr->m_pStatusLabel), nullptr);
}

// A panel that goes after a newer one took the slots leaves the newer one's windows in place.
TEST(StatusPanelClose, AnOlderPanelLeavesTheNewerOnesWindows)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CountingPanel older;
    CountingPanel newer;
    mgr->m_pStatusLabel = &older;
    mgr->m_pStatusLabel = &newer;
    mgr->m_pStatusLabel.clearIf(&older);
    mgr->showStatusText(L"kept");
    EXPECT_EQ(newer.reports.load(), 2);
    EXPECT_EQ(older.reports.load(), 0);
    mgr->m_pStatusLabel.clearIf(&newer);
}
