// The program's GUI services under a real wx application: work and boxes from workers reach the
// GUI thread, a worker's box never holds the worker, a worker's question waits for its answer,
// and a window's results (CGuiAlive) are dropped once the window has gone.

#include "WxGuiServices.h"

#include "GuiAnswer.h"

#include "MainFrameCore.h"

#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace
{
guiServices_V& installed()
{
    EXPECT_NE(dynamic_cast<CWxGuiServices*>(&guiServices()), nullptr);
    return guiServices();
}

TEST(WxGuiServicesTest, WorkFromAWorkerRunsOnTheGuiThreadInOrder)
{
    guiServices_V& gui = installed();
    const std::thread::id guiThread = std::this_thread::get_id();
    std::mutex lock;
    std::vector<std::pair<int, std::thread::id>> ran;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            gui.callOnGui([&, i] {
                std::lock_guard<std::mutex> hold(lock);
                ran.emplace_back(i, std::this_thread::get_id());
            });
    });
    worker.join();
    ASSERT_TRUE(testenv::pumpUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return ran.size() == 3;
    }));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ran[i].first, i);
        EXPECT_EQ(ran[i].second, guiThread);
    }

    // Called on the GUI thread, the work is done before the call returns.
    bool done = false;
    gui.callOnGui([&done] { done = true; });
    EXPECT_TRUE(done);
}

TEST(WxGuiServicesTest, AFailedWorkerIsShownByTheGuiThreadWithoutHoldingTheWorker)
{
    installed();
    testenv::ModalScript script;
    script.answer("disk gone", wxID_OK);
    std::thread worker = guardedThread("CTest::thread_fail", [] { throw std::runtime_error("disk gone"); });
    // Joined before any event is served: the worker never waits for the box.
    worker.join();
    ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }));
    ASSERT_EQ(script.seen().size(), 1u);
    EXPECT_TRUE(script.seen()[0].StartsWith("Lapmira |"));
    EXPECT_NE(script.messages()[0].Find("CTest::thread_fail: disk gone"), wxNOT_FOUND);
}

TEST(WxGuiServicesTest, AQuestionFromAWorkerWaitsForTheAnswer)
{
    guiServices_V& gui = installed();
    testenv::ModalScript script;
    script.answer("Replace it?", wxID_YES).answer("Replace it?", wxID_NO);
    bool first = false;
    bool second = true;
    testenv::runOnWorker([&] {
        first = gui.askYesNo(L"Replace it?");
        second = gui.askYesNo(L"Replace it?");
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(WxGuiServicesTest, AQuestionTheClosingProgramNeverServesAnswersNoAndIsNotShownLater)
{
    guiServices_V& gui = installed();
    bool answer = true;
    // Nothing serves the GUI queue while the worker asks: the frame closing must free it.
    std::thread worker([&] { answer = gui.askYesNo(L"Replace it?"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    g_bAppClosing = true;
    worker.join();
    g_bAppClosing = false;
    EXPECT_FALSE(answer);

    // The queued question is dropped, not shown to nobody.
    testenv::ModalScript script;
    testenv::pumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(script.seen().empty());
}
// A window that takes workers' results the program's way; what it has taken is counted outside
// it, so a result run on the freed window shows up under AddressSanitizer and as a miscount.
class CResultWindow : public wxFrame
{
public:
    CResultWindow(std::vector<int>& taken) : wxFrame(nullptr, wxID_ANY, "results"), m_taken(taken) {}
    void take(int value) { m_taken.push_back(value + m_nOffset); }
    CGuiAlive m_alive;

private:
    std::vector<int>& m_taken;
    int m_nOffset = 0;
};

TEST(WxGuiServicesTest, AWindowTakesAWorkersResultsInOrderAndNoneAfterItHasGone)
{
    installed();
    std::vector<int> taken;
    auto* window = new CResultWindow(taken);
    const CGuiPost post = window->m_alive.post();
    std::thread worker([post, window] {
        for (int i = 0; i < 5; ++i)
            post([window, i] { window->take(i); });
    });
    worker.join();
    ASSERT_TRUE(testenv::pumpUntil([&] { return taken.size() == 5; }));
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4}));

    // Results still queued when the window goes, and results posted after it went, are dropped.
    std::atomic<bool> gone{false};
    std::thread late([post, window, &gone] {
        post([window] { window->take(10); });
        while (!gone)
            std::this_thread::yield();
        post([window] { window->take(11); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    delete window;
    gone = true;
    late.join();
    testenv::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(taken.size(), 5u);
}

TEST(WxGuiServicesTest, AWindowsOwnCallOnTheGuiThreadRunsAtOnceUntilItEnds)
{
    installed();
    std::vector<int> taken;
    CResultWindow window(taken);
    window.m_alive.callOnGui([&window] { window.take(1); });
    EXPECT_EQ(taken, std::vector<int>{1});
    // A handle taken before the end posts nothing that runs after it, from either thread.
    const CGuiPost post = window.m_alive.post();
    window.m_alive.end();
    post([&window] { window.take(2); });
    testenv::runOnWorker([post, &window] { post([&window] { window.take(3); }); });
    testenv::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(taken, std::vector<int>{1});
}

TEST(WxGuiServicesTest, AWorkersQuestionForAWindowThatGoesIsAnsweredAsClosing)
{
    installed();
    std::vector<int> taken;
    auto window = std::make_unique<CResultWindow>(taken);
    std::atomic<int> answer{0};
    std::thread worker([post = window->m_alive.post(), &answer] {
        answer = waitForGuiAnswer(post, [] { return 1; }, 2);
    });
    // The question is queued for the window; the window goes before the queue is served.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window.reset();
    ASSERT_TRUE(testenv::pumpUntil([&] { return answer != 0; }));
    worker.join();
    EXPECT_EQ(answer, 2);
}
} // namespace
