// main() of test_core; test_ui has its own in support/ui.

#include "support/FakeGuiServices.h"
#include "support/NoSyncVfs.h"
#include "support/SkipReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
// Each test meets the GUI services fresh: nothing recorded, nothing scripted, nothing held.
class CFreshGuiServices : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { testenv::testGuiServices().reset(); }
};
} // namespace

int main(int argc, char** argv)
{
    testenv::setUpTempHome();
    testenv::skipDiskFlushes();
    setGuiServices(&testenv::testGuiServices());
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CFreshGuiServices);
    testenv::installSkipReport();
    int rc = testenv::runResult(RUN_ALL_TESTS());
    setGuiServices(nullptr);
    testenv::tearDownTempHome();
    return rc;
}
