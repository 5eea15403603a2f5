/*
 * Tests creating and moving files in a temporary folder where the wanted name may already be
 * taken. The first test goes from refusals to successes, so the source that a refused move leaves
 * behind is the one moved later. The second cuts a write short and looks for remains. Errors come
 * back through the last argument and are compared with errno values.
 */
#include "Platform/ExclusiveFile.h"

#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

// A file made here never takes the place of another, and a failure removes only its own.
TEST(ExclusiveFile, NothingIsEverWrittenOrMovedOverAFileThatHoldsTheName)
{
    const std::string folder = testenv::makeTempDir("exclusive");
    const std::string taken = folder + "/sess_7.db";
    testenv::writeFile(taken, "kept");
    testenv::writeFile(folder + "/incoming", "new");

    int err = 0;
    EXPECT_FALSE(plat::writeNewFile(taken, "new", &err));
    EXPECT_EQ(err, EEXIST);
    EXPECT_FALSE(plat::moveFileNoReplace(folder + "/incoming", taken, &err));
    EXPECT_EQ(err, EEXIST);
    EXPECT_EQ(testenv::readAll(taken), "kept");
    EXPECT_EQ(testenv::readAll(folder + "/incoming"), "new") << "a refused move keeps its source";
    // A missing source is told apart from a taken target: ENOENT here, EEXIST above.
    EXPECT_FALSE(plat::moveFileNoReplace(folder + "/missing", folder + "/other", &err));
    EXPECT_EQ(err, ENOENT);

    ASSERT_TRUE(plat::writeNewFile(folder + "/sess_8.db", "made", &err)) << err;
    EXPECT_EQ(testenv::readAll(folder + "/sess_8.db"), "made");
    ASSERT_TRUE(plat::moveFileNoReplace(folder + "/incoming", folder + "/sess_9.db", &err)) << err;
    EXPECT_EQ(testenv::readAll(folder + "/sess_9.db"), "new");
    EXPECT_FALSE(fs::exists(folder + "/incoming"));
    EXPECT_EQ(plat::readFileBytes(folder + "/sess_9.db"), std::optional<std::string>("new"));
    EXPECT_FALSE(plat::readFileBytes(folder + "/missing").has_value());
}

TEST(ExclusiveFile, AWriteCutShortLeavesNoPartOfTheNewFile)
{
    const std::string folder = testenv::makeTempDir("exclusive");
    int err = 0;
    {
        // The limit ends with this block, so the checks after it run without it; 4096 bytes run
        // into the limit of 16.
        testenv::FileSizeLimit full(16);
        EXPECT_FALSE(plat::writeNewFile(folder + "/gates.bcns", std::string(4096, 'g'), &err));
    }
    EXPECT_EQ(err, EFBIG);
    EXPECT_FALSE(fs::exists(folder + "/gates.bcns"));
}
