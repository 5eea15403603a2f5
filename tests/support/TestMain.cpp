// main() of test_core; test_ui has its own in support/ui.

#include "support/NoSyncVfs.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testenv::setUpTempHome();
    testenv::skipDiskFlushes();
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    testenv::tearDownTempHome();
    return rc;
}
