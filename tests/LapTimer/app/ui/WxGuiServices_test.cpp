// The program's GUI services under a real wx application: work and boxes from workers reach the
// GUI thread, a worker's box never holds the worker, a worker's question waits for its answer.

#include "WxGuiServices.h"

#include "MainFrameCore.h"

#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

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
} // namespace
