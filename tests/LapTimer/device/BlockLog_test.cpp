// The block-reading logger: blocks fetched from the simulated logger and parsed into points.
#include "BlockDump.h"
#include "BlockLogCmd.h"
#include "DevClock.h"
#include "LapTimer/device/BlockFixture.h"
#include "LogPointList.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"
#include "Platform/serial/SerialPort.h"
#include "support/Files.h"
#include "support/SimLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

using namespace blockfixture;

namespace
{
// A progress callback that lets the transfer go on whatever is reported.
bool quiet(int, void*, int, ...)
{
    return true;
}

// Cancels by returning false. Only code 112 is counted, as the || skips the increment for any
// other: the first two such reports make the counter 1 and 2 and return true, the third makes it 3
// and returns false.
bool stopAtThird(int, void* user, int code, ...)
{
    return code != 112 || ++*static_cast<int*>(user) < 3;
}
} // namespace

class BlockLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = testenv::makeTempDir("blk") + "/dump.bin";
        // Opened for reading as well, because the points are later parsed from this same file
        // object.
        m_dump.Open(plat::utf8ToWide(m_path).c_str(),
                    CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
        // A fatal failure here keeps the test body from running on a command object without a
        // port.
        ASSERT_EQ(m_cmd.attach(devtest::openSimPort(m_sim), 13), 0);
    }
    // Declared before m_cmd, whose constructor takes it: members are initialised in the order of
    // their declaration.
    CScaledDevClock m_clock{10};
    // The block logger sends no fixes while it hands out its memory: a fix landing between two
    // blocks would be read as the next block's first bytes.
    CSimLogger m_sim{SimChatter::Off};
    CBlockLogCmd m_cmd{5, 7, 115200, m_clock};
    std::string m_path;
    CFile m_dump;
};

TEST_F(BlockLogTest, ThirtyTwoBlocksBecomePoints)
{
    std::vector<uint8_t> image;
    for (int i = 0; i < 32; ++i)
    {
        BlockRec r = kMunich;
        // Six digits and the terminator fit in the 8 bytes. The record only points at this buffer,
        // so the block has to be built before the loop's pass ends.
        char time[8];
        std::snprintf(time, sizeof time, "0930%02d", i);
        r.time = time;
        const std::vector<uint8_t> b = block({r});
        image.insert(image.end(), b.begin(), b.end());
    }
    m_sim.setBlockImage(image);
    DeviceProgress_S progress;
    progress.init(quiet, nullptr, 0, 100);
    ASSERT_EQ(m_cmd.downloadBlocks(m_dump, progress), 0);
    // The next line reads the file by its path, so bytes still buffered in m_dump have to be
    // written out first.
    m_dump.Flush();
    EXPECT_TRUE(testenv::readAll(m_path) == std::string(image.begin(), image.end()));
    EXPECT_EQ(m_sim.queryCount("LOG_DATA_READ,"), 32);
    // Blocks are numbered from 0, so the thirty-second request is for block 31.
    EXPECT_EQ(m_sim.written()[31], "LOG_DATA_READ,31,31");

    CLogPointList list(false);
    ASSERT_EQ(parseBlockDump(m_dump, list), 32);
    // 1741944600 is 09:30:00 UTC on 2025-03-14, and block i carries second i, so a lost or swapped
    // block shows up as a wrong time.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(list.at(i).time, 1741944600 + i);
}

TEST_F(BlockLogTest, MissingBlockAndCancel)
{
    std::vector<uint8_t> image;
    for (int i = 0; i < 32; ++i)
    {
        const std::vector<uint8_t> b = block({kMunich});
        image.insert(image.end(), b.begin(), b.end());
    }
    m_sim.setBlockImage(image);
    m_sim.setBlockSilent(5);
    DeviceProgress_S progress;
    progress.init(quiet, nullptr, 0, 100);
    EXPECT_EQ(m_cmd.downloadBlocks(m_dump, progress), 2);
    m_dump.Flush();
    // Blocks 0 to 4 arrived before the silent one and stay in the file.
    EXPECT_EQ(testenv::readAll(m_path).size(), 5u * 65536);
    // Five answered requests and one for block 5: the silent block is asked for once, and the
    // download ends there with 2.
    EXPECT_EQ(m_sim.queryCount("LOG_DATA_READ,"), 6);

    // Cancelled at the third block's report.
    int counter = 0;
    progress.init(stopAtThird, &counter, 0, 100);
    m_sim.setBlockSilent(-1);
    // Without this the six requests of the first download would be counted again below.
    m_sim.clearQueries();
    EXPECT_EQ(m_cmd.downloadBlocks(m_dump, progress), 12);
    // The third report comes before the third request, so only two blocks were asked for.
    EXPECT_EQ(m_sim.queryCount("LOG_DATA_READ,"), 2);
}

TEST(BlockLogAttach, OnlyTheBlockModel)
{
    CSimLogger sim;
    CBlockLogCmd cmd(5, 7, 115200);
    EXPECT_EQ(cmd.attach(devtest::openSimPort(sim), 12), 1);
    EXPECT_FALSE(cmd.attached());
    // The refused port was closed, so the simulator's end opens again.
    EXPECT_EQ(cmd.attach(devtest::openSimPort(sim), 13), 0);
    EXPECT_TRUE(cmd.attached());
    // A port that was never opened gives the same 1 as a wrong model.
    EXPECT_EQ(cmd.attach(std::make_unique<CSerialPort>(), 13), 1);
}
