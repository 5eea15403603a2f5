// The hop of every worker's result to the GUI thread: many workers post for many windows while
// the GUI thread drains the queue and windows end with their work still queued.

#include "GuiServices.h"

#include "support/FakeGuiServices.h"
#include "support/QueuedGuiServices.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kWorkers = 8;
constexpr int kWindows = 8;
constexpr int kPostsPerWindow = 300;

// What a window's posted work sees and changes: GUI-thread state only, no lock.
struct Window_S
{
    std::unique_ptr<CGuiAlive> alive = std::make_unique<CGuiAlive>();
    bool ended = false;
    int ran = 0;
    int ranAfterEnd = 0;
    std::array<int, kWorkers> lastSeq{};
};
} // namespace

TEST(GuiPostTest, WorkForAWindowThatEndedWhileItWasQueuedNeverRuns)
{
    testenv::CQueuedGuiServices gui;
    testenv::CScopedGuiServices installed(gui);

    std::vector<Window_S> windows(kWindows);
    std::vector<CGuiPost> posts;
    for (Window_S& w : windows)
        posts.push_back(w.alive->post());
    std::array<std::atomic<int>, kWindows> made{};

    // Windows 0 and 1 go with their token destroyed, 2 and 3 end it first (a destructor that
    // still joins workers); the rest live on. Half the workers post through their own copies of
    // the handles, the other half through the tokens of the windows whose token stays.
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kWorkers; ++worker)
        workers.emplace_back([&, worker] {
            for (int seq = 1; seq <= kPostsPerWindow; ++seq)
                for (int i = 0; i < kWindows; ++i)
                {
                    Window_S* w = &windows[i];
                    auto task = [w, worker, seq] {
                        if (w->ended)
                            ++w->ranAfterEnd;
                        EXPECT_LT(w->lastSeq[worker], seq) << "work of one worker ran out of order";
                        w->lastSeq[worker] = seq;
                        ++w->ran;
                    };
                    if (worker % 2 == 1 && i >= 2)
                        w->alive->callOnGui(task);
                    else
                        posts[i](task);
                    ++made[i];
                }
        });

    // A window ends only once work for it is queued and not run yet.
    for (int i = 0; i < 4; ++i)
    {
        while (made[i] == 0)
            std::this_thread::yield();
        windows[i].ended = true;
        if (i < 2)
            windows[i].alive.reset();
        else
            windows[i].alive->end();
    }
    while (gui.runQueuedWithin(std::chrono::milliseconds(50)) > 0 || made[kWindows - 1] < kWorkers * kPostsPerWindow)
        ;
    for (std::thread& t : workers)
        t.join();
    gui.runQueued();

    for (int i = 0; i < kWindows; ++i)
    {
        const Window_S& w = windows[i];
        EXPECT_EQ(w.ranAfterEnd, 0) << "window " << i;
        if (i < 4)
            EXPECT_LT(w.ran, kWorkers * kPostsPerWindow) << "window " << i;
        else
            EXPECT_EQ(w.ran, kWorkers * kPostsPerWindow) << "window " << i;
    }
}

TEST(GuiPostTest, AWorkersDeliveredCallRunsOnTheGuiThreadWithItsArguments)
{
    testenv::CQueuedGuiServices gui;
    testenv::CScopedGuiServices installed(gui);
    CGuiAlive alive;
    std::vector<int> got;
    const std::thread::id guiThread = std::this_thread::get_id();
    std::function<void(int)> done = alive.post().deliver<int>([&](int value) {
        EXPECT_EQ(std::this_thread::get_id(), guiThread);
        got.push_back(value);
    });
    std::thread worker([done] {
        done(7);
        done(9);
    });
    worker.join();
    EXPECT_TRUE(got.empty()) << "a worker's call ran before the GUI thread took it";
    EXPECT_EQ(gui.runQueued(), 2u);
    EXPECT_EQ(got, (std::vector<int>{7, 9}));
}
