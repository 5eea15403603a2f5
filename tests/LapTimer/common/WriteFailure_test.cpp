#include "WriteFailure.h"

#include "LangString.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/WriteLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace
{
CString wide(const std::string& path)
{
    return CString(plat::utf8ToWide(path));
}
} // namespace

// The causes a user can act on are said in the user's language, whichever writer met them; any
// other keeps the system's words.
TEST(WriteFailure, AnErrnoNamesItsFaultAndItsReason)
{
    const struct
    {
        int err;
        WriteFault_E fault;
        int text; // 0: the system's words
    } cases[] = {
        {0, faultNone, 0},           {EROFS, faultNotWritable, 2450}, {EACCES, faultNotWritable, 2450},
        {EPERM, faultNotWritable, 2450}, {ENOSPC, faultDiskFull, 2451},   {EDQUOT, faultDiskFull, 2451},
        {EFBIG, faultTooLarge, 2452},  {EIO, faultOther, 0},            {EISDIR, faultOther, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(writeFaultOfError(c.err), c.fault);
        const CString expected = c.text ? langString(c.text)
                                        : CString(plat::utf8ToWide(std::strerror(c.err ? c.err : EIO)));
        EXPECT_EQ(writeFailureReason(c.err), expected);
    }
}

// Probing a folder as a writer would leaves no file behind and finds a folder nothing may be made in.
TEST(WriteFailure, ProbingAFolderFindsWhatStopsItsWrites)
{
    const std::string folder = testenv::makeTempDir("write-fault");
    EXPECT_EQ(folderWriteError(wide(folder)), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(folderWriteError(wide(folder + "/gone")), ENOENT);

    const std::string locked = folder + "/locked";
    std::filesystem::create_directory(locked);
    if (!testenv::lockFolder(locked, true))
        GTEST_SKIP() << "no way to make a folder read-only here";
    const WriteFault_E ofFolder = folderWriteFault(wide(locked), faultOther);
    const int probe = folderWriteError(wide(locked));
    testenv::lockFolder(locked, false);
    EXPECT_EQ(ofFolder, faultNotWritable);
    EXPECT_EQ(writeFaultOfError(probe), faultNotWritable);
    EXPECT_EQ(folderWriteError(wide(locked)), 0);
}
