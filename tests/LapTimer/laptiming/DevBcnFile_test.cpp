#include "DevBcnFile.h"

#include "Platform/Utf.h"
#include "support/CommaDecimalLocale.h"
#include "support/Files.h"
#include "support/LeBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct Gate
{
    float lat, lon, heading;
};

// Three gates whose end points were worked out apart from this code (at 50 m gate width).
const Gate kGates[] = {{45.5f, 7.25f, 90.0f}, {45.123f, 7.456f, 30.0f}, {-33.8765f, 151.2109f, 271.3f}};

testenv::LeBytes beaconFile(int32_t openTrackFlag, const std::vector<Gate>& gates)
{
    testenv::LeBytes bytes(CDevBcnFile::kHeaderSize);
    bytes.putText(0, "header bytes are carried unread");
    bytes.put<int32_t>(128, 0x11223344);
    bytes.put<int32_t>(132, openTrackFlag);
    for (size_t i = 0; i < gates.size(); ++i)
    {
        const size_t at = CDevBcnFile::kHeaderSize + 12 * i;
        bytes.put(at, gates[i].lat).put(at + 4, gates[i].lon).put(at + 8, gates[i].heading);
    }
    return bytes;
}

std::wstring wide(const std::string& path)
{
    return plat::utf8ToWide(path);
}

// First field of every line of a saved beacon text file.
std::vector<int> savedTypes(const std::string& text)
{
    std::vector<int> types;
    size_t at = 0;
    while (at < text.size())
    {
        types.push_back(std::stoi(text.substr(at)));
        at = text.find("\r\n", at);
        at = at == std::string::npos ? text.size() : at + 2;
    }
    return types;
}

class DevBcnFileTest : public testenv::LocaleParamTest
{
protected:
    void SetUp() override
    {
        LocaleParamTest::SetUp();
        m_dir = testenv::makeTempDir("bcn");
    }

    std::string m_dir;
};

TEST_P(DevBcnFileTest, SavesGateEndPointsAsBeaconText)
{
    const std::string bin = m_dir + "/TRK001.BIN";
    auto bytes = beaconFile(0, {kGates[0], kGates[1], kGates[2]});
    bytes.resize(bytes.bytes().size() + 7); // a trailing partial entry is not a gate
    bytes.writeTo(bin);

    CDevBcnFile file;
    ASSERT_TRUE(file.load(wide(bin).c_str()));
    EXPECT_EQ(file.getCount(), 3);
    EXPECT_EQ(file.getWidth(), 50);
    EXPECT_EQ(file.getOpenTrackFlag(), 0);
    EXPECT_EQ(file.getHeaderFrom128()[0], 0x44);
    EXPECT_EQ(file.getEntry(1).lat, 45.123f);

    const CString saved = file.saveBcns(wide(m_dir).c_str());
    EXPECT_EQ(saved, CString(wide(m_dir + "/bcns.bcns")));
    // Single-precision values are written with ten decimals of their double value.
    EXPECT_EQ(testenv::readAll(m_dir + "/bcns.bcns"),
              "0, 45.4997751696, 7.2500000000, 45.5002248304, 7.2500000000, 90.0000000000\r\n"
              "3, 45.1228886831, 7.4562758036, 45.1231135135, 7.4557238978, 30.0000000000\r\n"
              "3, -33.8762744035, 151.2109131261, -33.8767239486, 151.2109008387, 271.2999877930\r\n");

    // Saving again truncates; a trailing separator on the folder is not doubled.
    CDevBcnFile empty;
    beaconFile(1, {}).writeTo(bin);
    ASSERT_TRUE(empty.load(wide(bin).c_str()));
    EXPECT_EQ(empty.getCount(), 0);
    EXPECT_EQ(empty.saveBcns(wide(m_dir + "/").c_str()), saved);
    EXPECT_EQ(testenv::readAll(m_dir + "/bcns.bcns"), "");
}

TEST_P(DevBcnFileTest, GateTypesFollowPositionAndOpenTrackFlag)
{
    struct Case
    {
        int gates;
        int32_t flag;
        std::vector<int> types;
    };
    const Case cases[] = {
        {3, 0, {0, 3, 3}},                 // closed circuit
        {3, 1, {1, 3, 2}},                 // open track
        {1, 1, {2}},                       // the finish wins for a single gate
        {1, 0, {0}},       {2, 7, {1, 3}}, // another flag: a start, but no finish
        {1, -1, {1}},
    };
    const std::string bin = m_dir + "/types.BIN";
    for (const auto& c : cases)
    {
        std::vector<Gate> gates(static_cast<size_t>(c.gates), kGates[0]);
        beaconFile(c.flag, gates).writeTo(bin);
        CDevBcnFile file;
        ASSERT_TRUE(file.load(wide(bin).c_str()));
        ASSERT_FALSE(file.saveBcns(wide(m_dir).c_str()).IsEmpty());
        EXPECT_EQ(savedTypes(testenv::readAll(m_dir + "/bcns.bcns")), c.types) << c.gates << " " << c.flag;
    }
}

TEST_P(DevBcnFileTest, CountsAreHeldToTheFile)
{
    const std::string bin = m_dir + "/count.BIN";
    auto bytes = beaconFile(1, {kGates[0], kGates[1], kGates[2]});
    bytes.resize(bytes.bytes().size() + 4); // half of a fourth entry: its latitude only
    bytes.put(CDevBcnFile::kHeaderSize + 36, 12.5f);
    bytes.writeTo(bin);

    struct Case
    {
        int count;
        int kept;
    };
    // A count from the session header is trusted only as far as the file reaches.
    const Case cases[] = {{2, 2}, {4, 4}, {1000000, 4}, {INT32_MAX, 4}, {0, 0}, {-5, 0}};
    for (const auto& c : cases)
    {
        CDevBcnFile file;
        ASSERT_TRUE(file.loadCount(wide(bin).c_str(), c.count, 20));
        EXPECT_EQ(file.getCount(), c.kept) << c.count;
        EXPECT_EQ(file.getWidth(), 20);
        EXPECT_EQ(file.getOpenTrackFlag(), 1);
    }
    CDevBcnFile file;
    ASSERT_TRUE(file.loadCount(wide(bin).c_str(), 4, 20));
    EXPECT_EQ(file.getEntry(3).lat, 12.5f);
    EXPECT_EQ(file.getEntry(3).lon, 0.0f);

    // Shorter than the header: no gates, the flag read as far as the file goes.
    testenv::LeBytes(100).writeTo(bin);
    ASSERT_TRUE(file.load(wide(bin).c_str()));
    EXPECT_EQ(file.getCount(), 0);
    EXPECT_EQ(file.getOpenTrackFlag(), 0);
    ASSERT_TRUE(file.loadCount(wide(bin).c_str(), 3, 50));
    EXPECT_EQ(file.getCount(), 0);
}

TEST_P(DevBcnFileTest, MissingFilesAndFoldersChangeNothing)
{
    CDevBcnFile file;
    EXPECT_TRUE(file.saveBcns(wide(m_dir).c_str()).IsEmpty()); // nothing loaded: nothing written
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/bcns.bcns"));

    const std::string bin = m_dir + "/ok.BIN";
    beaconFile(0, {kGates[0], kGates[1]}).writeTo(bin);
    ASSERT_TRUE(file.load(wide(bin).c_str()));
    EXPECT_FALSE(file.load(wide(m_dir + "/missing.BIN").c_str()));
    EXPECT_FALSE(file.load(wide(m_dir).c_str())); // a folder is not a beacon file
    EXPECT_EQ(file.getCount(), 2);
    EXPECT_EQ(file.getWidth(), 50);

    // A folder that cannot take the file gives no path rather than a path to nothing.
    EXPECT_TRUE(file.saveBcns(wide(m_dir + "/no/such/folder").c_str()).IsEmpty());
}

LAPMIRA_INSTANTIATE_LOCALES(DevBcnFileTest);
} // namespace
