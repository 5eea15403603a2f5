#include "WriteFailure.h"

#include "LangString.h"
#include "MessageLocale.h"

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
        {ENOENT, faultMissing, 0},     {EBUSY, faultBusy, 2907},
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

// A file or store that could not be read is said with its cause in the display language: another
// program's hold and damage in the program's own words, a system's fault in the system's, never
// in a library's English.
TEST(WriteFailure, AReadFailureIsSaidInTheDisplayLanguage)
{
    setLangStringLanguage(1031);
    const struct
    {
        WriteFault_E fault;
        int err;
        std::wstring said;
    } cases[] = {
        {faultBusy, 0, L"ein anderes Programm verwendet die Datei"},
        {faultDamaged, 0, L"die Datei ist besch\u00e4digt"},
        {faultDiskFull, ENOSPC, L"der Datentr\u00e4ger ist voll"},
        {faultNotWritable, EACCES, systemErrorText(EACCES).str()},
        {faultOther, 0, systemErrorText(EIO).str()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(readFailureReason(c.fault, c.err).str(), c.said);
    }
    setLangStringLanguage(kLangEnglishUS);
}
