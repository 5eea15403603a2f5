/*
 * Copies logger runs from a made-up device folder into a work folder with copyChosenLog and reads
 * the results back from disk. The caller's number, not the run's name, names the copies, and a
 * header file beside the run goes along if there is one. A second test copies onto a tiny mounted
 * disk to see which cause the failed copy reports.
 */
#include "SessionChooserModel.h"
#include "WriteFailure.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/ScopedMount.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/mount.h>

namespace
{
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}
} // namespace

TEST(SessionChooserModel, AChosenRunTakesItsHeaderWhateverTheLetterCase)
{
    // The runs share one device folder, so their digits differ too; otherwise the last row could
    // pick up an earlier row's header.
    struct
    {
        const char* run;
        const char* header; // nullptr: the run has none
    } cases[] = {
        {"23051201.BIN", "23051201.DAT"},
        {"23051202.bin", "23051202.dat"},
        {"23051203.Bin", "23051203.DAT"},
        {"23051204.bin", nullptr},
    };
    const std::string device = testenv::makeTempDir("device");
    int k = 0;
    for (const auto& c : cases)
    {
        const std::string readlog = testenv::makeTempDir("readlog") + "/";
        testenv::writeFile(device + "/" + c.run, "log");
        if (c.header)
            testenv::writeFile(device + "/" + c.header, "header");
        CString entry;
        ASSERT_TRUE(copyChosenLog(wide(device + "/" + c.run), wide(readlog), k, entry)) << c.run;
        // For k = 2, 23051203.Bin becomes 2.BIN and 2.DAT, with the extensions in upper case.
        const std::string stem = readlog + std::to_string(k);
        EXPECT_EQ(entry, wide(stem + ".BIN"));
        EXPECT_EQ(testenv::readAll(stem + ".BIN"), "log") << c.run;
        if (c.header)
            EXPECT_EQ(testenv::readAll(stem + ".DAT"), "header") << c.run;
        else
            EXPECT_FALSE(std::filesystem::exists(stem + ".DAT")) << c.run;
        ++k;
    }
}

// A run copied onto a disk that fills up on the way: the copy fails with the disk's state as its
// cause, not a bare input/output error. A small tmpfs: mounting needs root with CAP_SYS_ADMIN.
TEST(SessionChooserModel, ACopyOntoAFullDiskSaysTheDiskIsFull)
{
    const std::string readlog = testenv::makeTempDir("readlog");
    if (mount("lapmira-readlog", readlog.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (root with CAP_SYS_ADMIN is needed)";
    const testenv::ScopedUnmount unmount(readlog);
    const std::string device = testenv::makeTempDir("device");
    // 256 KiB cannot fit into the 64 KiB mount; the source itself lies outside it.
    testenv::writeFile(device + "/23051201.BIN", std::string(256 * 1024, 'x'));
    CString entry;
    int err = 0;
    EXPECT_FALSE(copyChosenLog(wide(device + "/23051201.BIN"), wide(readlog + "/"), 0, entry, &err));
    EXPECT_EQ(writeFaultOfError(err), faultDiskFull) << err;
}
