// The installation identifier over a fake udev record for the test folder's own disk.

#include "MachineInfo.h"

#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
// A udev folder whose record for the disk of `root` holds `serialLine` (none when null).
MachineInfoSource_S fakeDisk(const char* serialLine)
{
    // Both folders are new for each call, so records do not carry over between cases.
    MachineInfoSource_S source;
    source.rootPath = testenv::makeTempDir("root");
    source.udevDataDir = testenv::makeTempDir("udev");
    source.hostName = [] { return std::string("WORKSHOP"); };
    struct stat st
    {
    };
    ::stat(source.rootPath.c_str(), &st);
    // The record is named after the device numbers of the disk that holds rootPath: device 8:1
    // would be looked up as b8:1. The serial line sits between others, so it has to be found by
    // its key.
    if (serialLine)
        testenv::writeFile(source.udevDataDir + "/b" + std::to_string(major(st.st_dev)) + ":" +
                               std::to_string(minor(st.st_dev)),
                           std::string("S:disk/by-id/x\nE:ID_TYPE=disk\n") + serialLine + "\nE:ID_BUS=ata\n");
    return source;
}
} // namespace

TEST(MachineInfo, TheSerialIsWhatFollowsItsLastBlank)
{
    struct Case
    {
        // "ABC 123" keeps only 123, and a blank at the end leaves nothing. ID_SERIAL is a
        // different key, so its value is not used.
        const char* line;
        const wchar_t* id;
    } cases[] = {
        {"E:ID_SERIAL_SHORT=    ZX40017", L"WORKSHOP-ZX40017"},
        {"E:ID_SERIAL_SHORT=ABC 123", L"WORKSHOP-123"},
        {"E:ID_SERIAL_SHORT=ZX40017 ", L"WORKSHOP-"},
        {"E:ID_SERIAL=Maker_Disk_ZX40017", L"WORKSHOP-"},
    };
    for (const Case& c : cases)
    {
        // Must exist before getMachineName runs, which writes the lines compared below.
        testenv::DebugLogCapture log;
        EXPECT_EQ(c.id, CMachineInfo(fakeDisk(c.line)).getMachineName()) << c.line;
        // "WORKSHOP-" is 9 characters long, so the rest is the serial.
        const std::wstring serial = std::wstring(c.id).substr(9);
        EXPECT_EQ(L"\r\nMachineName:WORKSHOP\r\nVolumeSerialNumber: " + serial + L"\r\n" + c.id + L"\n\n",
                  log.text())
            << c.line;
    }
}

TEST(MachineInfo, ADiskWithoutARecordGivesTheNameAndAHyphenAfterItsFailureLine)
{
    testenv::DebugLogCapture log;
    // The identifier equals that of a disk with an empty serial; only the extra failure line in
    // the log tells the two apart.
    EXPECT_EQ(L"WORKSHOP-", CMachineInfo(fakeDisk(nullptr)).getMachineName());
    EXPECT_EQ(
        L"\r\nMachineName:WORKSHOP\r\n\nDeviceIOControl IOCTL_STORAGE_GET_MEDIA_SERIAL_NUMBER error = 2\n\n"
        L"VolumeSerialNumber: \r\nWORKSHOP-\n\n",
        log.text());
}
