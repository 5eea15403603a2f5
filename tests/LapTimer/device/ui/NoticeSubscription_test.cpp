// Window subscriptions: notices from a worker reach a window on the GUI thread, as copies of
// what was broadcast, and never after the subscription has gone; notices from the GUI thread
// arrive inside the broadcast, as before.

#include "NoticeSubscription.h"

#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Received_S
{
    std::thread::id thread;
    CNotice notice;
};

// A real window that keeps what reaches it; it titles itself after each notice, as a window
// subscriber touches its controls.
class CNoticeProbeFrame : public wxFrame
{
public:
    explicit CNoticeProbeFrame(std::vector<Received_S>& received)
        : wxFrame(nullptr, wxID_ANY, "probe"), m_received(received)
    {
        m_notices.subscribe([this](const CNotice& n) {
            m_received.push_back({std::this_thread::get_id(), n});
            SetTitle(wxString::Format("notice %u", n.code()));
        });
    }
    int notifyId() const { return m_notices.id(); }

private:
    std::vector<Received_S>& m_received;
    CNoticeSubscription m_notices;
};

void broadcastOnWorker(unsigned code, void* data)
{
    std::thread worker([code, data] { getAppNotifyRegistry().broadcast(-1, code, data); });
    worker.join();
}
} // namespace

TEST(NoticeSubscription, AWorkersNoticeReachesTheWindowOnTheGuiThreadAsACopy)
{
    const std::thread::id gui = std::this_thread::get_id();
    std::vector<Received_S> received;
    auto* frame = new CNoticeProbeFrame(received);

    DeviceStateInfo_S device;
    device.devModel = 3;
    device.modelName = L"HB-7500RR";
    device.drivePath = L"/media/x";
    device.attached = true;
    int32_t cursor[2] = {2, 140};
    TreeSelection_S tree;
    tree.kind = 0;
    tree.listKind = 6;
    tree.markName = L"wet";
    std::thread worker([&] {
        auto& registry = getAppNotifyRegistry();
        registry.broadcast(-1, NOTIFY_DEVICE_STATE, &device);
        registry.broadcast(-1, NOTIFY_CHART_CURSOR, cursor);
        registry.broadcast(frame->notifyId() + 1000, NOTIFY_TREE_NODE_SELECTED, &tree);
        // The broadcaster's records change (or go) as soon as the broadcasts return.
        device.modelName = L"gone";
        cursor[1] = -1;
        tree.markName = L"gone";
    });
    worker.join();
    EXPECT_TRUE(received.empty()) << "nothing runs on the worker";

    ASSERT_TRUE(testenv::pumpUntil([&] { return received.size() == 3; }));
    for (const Received_S& r : received)
        EXPECT_EQ(r.thread, gui) << r.notice.code();
    ASSERT_TRUE(received[0].notice.deviceState());
    EXPECT_EQ(received[0].notice.deviceState()->modelName, L"HB-7500RR");
    EXPECT_EQ(received[0].notice.deviceState()->drivePath, L"/media/x");
    EXPECT_TRUE(received[0].notice.deviceState()->attached);
    ASSERT_TRUE(received[1].notice.chartCursor());
    EXPECT_EQ(received[1].notice.chartCursor()->lap, 2);
    EXPECT_EQ(received[1].notice.chartCursor()->point, 140);
    ASSERT_TRUE(received[2].notice.treeSelection());
    EXPECT_EQ(received[2].notice.treeSelection()->listKind, 6);
    EXPECT_EQ(received[2].notice.treeSelection()->markName, L"wet");
    EXPECT_EQ(received[2].notice.sender(), frame->notifyId() + 1000);
    EXPECT_EQ(received[2].notice.deviceState(), nullptr) << "another code's accessor is empty";
    EXPECT_EQ(frame->GetTitle(), wxString::Format("notice %u", unsigned(NOTIFY_TREE_NODE_SELECTED)));
    frame->Destroy();
    testenv::pumpFor(std::chrono::milliseconds(20));
}

TEST(NoticeSubscription, AGuiThreadNoticeArrivesInsideTheBroadcast)
{
    std::vector<Received_S> received;
    auto* frame = new CNoticeProbeFrame(received);
    int page = 2;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_PAGE_TOGGLE, &page);
    ASSERT_EQ(received.size(), 1u) << "delivered before the broadcast returned";
    EXPECT_EQ(received[0].thread, std::this_thread::get_id());
    EXPECT_EQ(received[0].notice.sessionPageToggle(), 2);
    EXPECT_FALSE(received[0].notice.importedRaceType()) << "310 shares the int payload, not the code";

    // Its own broadcasts do not come back to it.
    getAppNotifyRegistry().broadcast(frame->notifyId(), NOTIFY_LANGUAGE_CHANGED, nullptr);
    EXPECT_EQ(received.size(), 1u);
    frame->Destroy();
    testenv::pumpFor(std::chrono::milliseconds(20));
}

TEST(NoticeSubscription, ASubscriptionGoneBeforeTheQueuedDeliveryGetsNothing)
{
    std::vector<Received_S> keptReceived;
    std::vector<Received_S> closedReceived;
    auto* kept = new CNoticeProbeFrame(keptReceived);
    auto* closed = new CNoticeProbeFrame(closedReceived);
    int count = 0;
    auto bare = std::make_unique<CNoticeSubscription>([&count](const CNotice&) { ++count; });

    int raceType = 4;
    broadcastOnWorker(NOTIFY_SESSIONS_IMPORTED, &raceType);
    // Both deliveries are queued; the window and the bare subscription go before they run.
    delete closed;
    bare.reset();
    ASSERT_TRUE(testenv::pumpUntil([&] { return keptReceived.size() == 1; }));
    testenv::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(keptReceived[0].notice.importedRaceType(), 4);
    EXPECT_TRUE(closedReceived.empty());
    EXPECT_EQ(count, 0);

    // Unsubscribing without being destroyed stops queued deliveries too.
    CNoticeSubscription paused([&count](const CNotice&) { ++count; });
    broadcastOnWorker(NOTIFY_SESSIONS_IMPORTED, &raceType);
    paused.unsubscribe();
    EXPECT_EQ(paused.id(), 0);
    ASSERT_TRUE(testenv::pumpUntil([&] { return keptReceived.size() == 2; }));
    testenv::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(count, 0);
    kept->Destroy();
    testenv::pumpFor(std::chrono::milliseconds(20));
}
