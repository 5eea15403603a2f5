/*
 * Checks how a device name is stored and read back, comparing raw bytes on the writing side and
 * decoded text on the reading side. Writing gives UTF-16 with a byte order mark; reading also
 * accepts narrow text in code page 1252.
 */
#include "DeviceNameFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string readBytes(const std::string& path)
{
    // Binary mode keeps line ends and zero bytes as they are in the file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Widens byte by byte, which is right for plain ASCII paths only.
CString wide(const std::string& path)
{
    return CString(std::wstring(path.begin(), path.end()));
}
} // namespace

TEST(DeviceNameFileTest, WritesUtf16WithTheMarkAndNoLineEnd)
{
    const std::string path = testenv::makeTempDir() + "/DeviceName.txt";
    writeBytes(path, "an older and much longer name\r\n");

    ASSERT_TRUE(CDeviceNameFile::write(wide(path), L"ABC"));
    // The literal is split after FE because the A would otherwise count as another hex digit. The
    // length of 8 is needed since the text contains zero bytes.
    EXPECT_EQ(readBytes(path), std::string("\xFF\xFE" "A\0B\0C\0", 8)) << "truncated, not overwritten in place";
    EXPECT_EQ(CDeviceNameFile::readFirstLine(wide(path)).str(), L"ABC");

    ASSERT_TRUE(CDeviceNameFile::write(wide(path), L""));
    EXPECT_EQ(readBytes(path), std::string("\xFF\xFE"));
    EXPECT_EQ(CDeviceNameFile::readLastLine(wide(path)).str(), L"");

    // A missing folder is not created; the write reports false.
    EXPECT_FALSE(CDeviceNameFile::write(wide(testenv::makeTempDir() + "/missing/DeviceName.txt"), L"A"));
}

TEST(DeviceNameFileTest, ReadsWhatDevicesAndOlderProgramsWrote)
{
    const std::string dir = testenv::makeTempDir();
    const struct
    {
        const char* what;
        std::string bytes;
        const wchar_t* first;
        const wchar_t* last;
    } cases[] = {
        {"narrow with CR LF", "ABC\r\n", L"ABC", L"ABC"},
        {"narrow in code page 1252", "Ren\xe9\n", L"Ren\u00e9", L"Ren\u00e9"},
        {"UTF-16 with two lines", std::string("\xFF\xFEO\0L\0D\0\r\0\n\0N\0E\0W\0", 18), L"OLD", L"NEW"},
        {"empty file", "", L"", L""},
        {"spaces kept", "  A B  ", L"  A B  ", L"  A B  "},
    };
    for (const auto& c : cases)
    {
        const std::string path = dir + "/DeviceName.txt";
        // Each case overwrites the same file, so nothing of the previous one may remain.
        writeBytes(path, c.bytes);
        EXPECT_EQ(CDeviceNameFile::readFirstLine(wide(path)).str(), c.first) << c.what;
        EXPECT_EQ(CDeviceNameFile::readLastLine(wide(path)).str(), c.last) << c.what;
    }
    // A missing file reads as an empty name, just like an empty file.
    EXPECT_EQ(CDeviceNameFile::readLastLine(wide(dir + "/none.txt")).str(), L"");
}
