// main() of the test program whose GUI thread drains a queue (test_guihop_tsan): the tests'
// fake GUI services sit on top of a CQueuedGuiServices, so work a worker posts runs later on the
// test's thread, in order, as the event loop runs it, instead of at once on the worker as in
// test_core. Work still queued when a test ends runs before the next one starts, as an event
// loop would go on running it; what it finds of its window decides whether it runs.

#include "support/FakeGuiServices.h"
#include "support/NoSyncVfs.h"
#include "support/Poll.h"
#include "support/QueuedGuiServices.h"
#include "support/SkipReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
class CGuiQueueBetweenTests : public testing::EmptyTestEventListener
{
public:
    explicit CGuiQueueBetweenTests(testenv::CQueuedGuiServices& queue) : m_queue(queue) {}
    void OnTestStart(const testing::TestInfo&) override { testenv::testGuiServices().reset(); }
    void OnTestEnd(const testing::TestInfo&) override { m_queue.runQueued(); }

private:
    testenv::CQueuedGuiServices& m_queue;
};
} // namespace

int main(int argc, char** argv)
{
    testenv::setUpTempHome();
    testenv::skipDiskFlushes();
    // Made on this thread, which runs the tests: it is the GUI thread. The fake takes the queue
    // as the services that were there before it.
    static testenv::CQueuedGuiServices queue;
    setGuiServices(&queue);
    setGuiServices(&testenv::testGuiServices());
    testenv::betweenChecks() = [] { queue.runQueued(); };
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CGuiQueueBetweenTests(queue));
    testenv::installSkipReport();
    int rc = testenv::runResult(RUN_ALL_TESTS());
    queue.runQueued();
    setGuiServices(nullptr);
    testenv::tearDownTempHome();
    return rc;
}
