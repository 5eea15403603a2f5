/*
 * Checks the list of rally beacons read from a binary file and the UTF-16 text written from it. A
 * test builds the bytes with beaconFile(), reads them with a count and a gate width, and looks at
 * the records, the text or both. In the text each beacon takes two lines, a kind and then the two
 * end points of its gate. The kind held in memory depends on position alone, while the one written
 * also depends on the open-track value. Damaged, missing and oversized input is covered at the
 * end.
 */
#include "DevBcnRecordFile.h"

#include "Platform/Utf.h"
#include "support/CommaDecimalLocale.h"
#include "support/Files.h"
#include "support/LeBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

using testenv::LeBytes;

namespace
{
// One beacon as stored: three floats, 12 bytes, in this order.
struct Gate
{
    float lat, lon, heading;
};

// End points at a 30 m gate width worked out apart from this code.
const Gate kGates[] = {{45.5f, 7.25f, 90.0f}, {45.123f, 7.456f, 30.0f}, {-33.8765f, 151.2109f, 271.3f}};
const char* const kEnds[] = {
    "45.499865101759113, 7.250000000000001, 45.500134898240887, 7.250000000000001",
    "45.122933649392749, 7.456165422786164, 45.123068547633643, 7.455834279275946",
    "-33.876364312505345, 151.210910668638121, -33.876634039545323, 151.210903296193948",
};

LeBytes beaconFile(int32_t openTrack, size_t gates)
{
    // The header takes 136 bytes with the open-track value in its last four. Beacons follow at
    // 136, 148, 160 and so on.
    LeBytes b(136);
    b.put<int32_t>(132, openTrack);
    for (size_t i = 0; i < gates; ++i)
    {
        const Gate& g = kGates[i % 3];
        b.put(136 + 12 * i, g.lat).put(140 + 12 * i, g.lon).put(144 + 12 * i, g.heading);
    }
    return b;
}

// Gate-kind lines of a written file (every other line, from the first).
std::string kindLines(const std::string& bytes)
{
    // The first two bytes are the byte order mark and are skipped before decoding.
    const std::wstring text = plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    std::string kinds;
    size_t at = 0;
    for (bool kindLine = true; at < text.size(); kindLine = !kindLine)
    {
        // Takes just the first character of a kind line, which is enough for one-digit kinds.
        // Without a further line break the position jumps to the end of the text and the loop
        // stops.
        if (kindLine)
            kinds += static_cast<char>(text[at]);
        at = text.find(L"\r\n", at);
        at = at == std::wstring::npos ? text.size() : at + 2;
    }
    return kinds;
}

class DevBcnRecordFileTest : public testenv::LocaleParamTest
{
protected:
    std::wstring write(const LeBytes& bytes)
    {
        const std::string path = m_dir + "/RB000001.BIN";
        bytes.writeTo(path);
        return plat::utf8ToWide(path);
    }

    std::string m_dir = testenv::makeTempDir("rallybcn");
    // Uses m_dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::string m_text = m_dir + "/20260101_120000_000.bcn";
};

TEST_P(DevBcnRecordFileTest, ReadsBeaconsAndWritesTheRallyText)
{
    CDevBcnRecordFile list;
    list.read(write(beaconFile(0, 3)), 3, 30);
    EXPECT_EQ(list.getOpenTrack(), 0);
    EXPECT_EQ(list.getWidth(), 30);
    ASSERT_EQ(list.getCount(), 3);
    // Kinds by position whatever the track's openness; values widened from the floats.
    const int kinds[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(list.getRecord(i).kind, kinds[i]);
        // Exact equality is right here, because widening a float to double loses nothing.
        EXPECT_EQ(list.getRecord(i).lat, static_cast<double>(kGates[i].lat));
        EXPECT_EQ(list.getRecord(i).lon, static_cast<double>(kGates[i].lon));
        EXPECT_EQ(list.getRecord(i).heading, static_cast<double>(kGates[i].heading));
    }

    ASSERT_TRUE(list.writeText(plat::utf8ToWide(m_text)));
    const std::string bytes = testenv::readAll(m_text);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string text = plat::wideToUtf8(plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2));
    // Kind lines exactly; the end points to the last digits the platform's trigonometry allows.
    const std::regex layout("0\r\n(.*)\r\n3\r\n(.*)\r\n3\r\n(.*)\r\n");
    // On this closed track the kinds 1, 3, 2 from memory are written as 0, 3, 3.
    std::smatch lines;
    ASSERT_TRUE(std::regex_match(text, lines, layout)) << text;
    const std::regex number("-?[0-9]+\\.[0-9]{15}");
    for (int i = 0; i < 3; ++i)
    {
        const std::string got = lines[i + 1].str();
        const std::string want = kEnds[i];
        size_t gotAt = 0, wantAt = 0;
        for (int k = 0; k < 4; ++k)
        {
            // When no separator is left, find() returns npos and the minimum turns it into the end
            // of the string. After the fourth number the position is then past the end, which the
            // check below the loop relies on.
            const size_t gotEnd = std::min(got.find(", ", gotAt), got.size());
            const size_t wantEnd = std::min(want.find(", ", wantAt), want.size());
            const std::string g = got.substr(gotAt, gotEnd - gotAt);
            EXPECT_TRUE(std::regex_match(g, number)) << g;
            EXPECT_NEAR(std::stod(g), std::stod(want.substr(wantAt, wantEnd - wantAt)), 1e-12)
                << i << " " << k;
            gotAt = gotEnd + 2;
            wantAt = wantEnd + 2;
        }
        EXPECT_GE(gotAt, got.size()) << got; // four numbers, nothing more
    }
}

TEST_P(DevBcnRecordFileTest, KindLinesFollowPositionAndOpenTrack)
{
    struct Case
    {
        int32_t openTrack;
        size_t gates;
        const char* kinds;
    };
    const Case cases[] = {
        {0, 3, "033"}, {1, 3, "132"}, {1, 1, "1"}, {0, 1, "0"}, {1, 2, "12"}, {7, 3, "133"}, {1, 0, ""},
    };
    // A first beacon is written as 1 if the open-track value is not zero, else 0. A last one is
    // written as 2 for the value 1, else 3. The row with 7 separates the two rules: it starts like
    // an open track and ends like a closed one. A single beacon counts as the first.
    for (const auto& c : cases)
    {
        CDevBcnRecordFile list;
        list.read(write(beaconFile(c.openTrack, c.gates)), static_cast<int>(c.gates), 50);
        ASSERT_TRUE(list.writeText(plat::utf8ToWide(m_text)));
        EXPECT_EQ(kindLines(testenv::readAll(m_text)), c.kinds) << c.openTrack << " " << c.gates;
        if (c.gates == 1)
        {
            EXPECT_EQ(list.getRecord(0).kind, 1); // a single beacon is the first
        }
    }
}

TEST_P(DevBcnRecordFileTest, HostileOrMissingBeaconFiles)
{
    struct Case
    {
        int count;
        int kept;
    };
    // The count comes from the session file; the beacon file decides how many exist.
    const Case cases[] = {{2, 2}, {3, 3}, {1000, 3}, {INT32_MAX, 3}, {-1, 0}, {0, 0}};
    // Three beacons exist, so larger counts are held at 3 and negative ones give an empty list.
    const std::wstring path = write(beaconFile(1, 3));
    for (const auto& c : cases)
    {
        CDevBcnRecordFile list;
        list.read(path, c.count, 50);
        EXPECT_EQ(list.getCount(), c.kept) << c.count;
        if (c.kept > 0)
        {
            // The last kind goes to the last beacon kept, not the last in the file: with a count
            // of 2 the second beacon gets kind 2.
            EXPECT_EQ(list.getRecord(c.kept - 1).kind, c.kept == 1 ? 1 : 2) << c.count;
        }
    }

    // Float values no gate has still give whole lines.
    LeBytes wild = beaconFile(0, 2);
    // Sets the first latitude near the float maximum, the first longitude to a NaN bit pattern and
    // the second latitude near the negative maximum.
    wild.put(136, 3.0e38f).put<uint32_t>(140, 0x7FC00000u).put(148, -3.0e38f);
    CDevBcnRecordFile wildList;
    wildList.read(write(wild), 2, 50);
    ASSERT_TRUE(wildList.writeText(plat::utf8ToWide(m_text)));
    EXPECT_EQ(kindLines(testenv::readAll(m_text)), "03");

    // A file that cannot be read: an empty closed list, and a text file with the mark only.
    CDevBcnRecordFile list;
    // Fills the list from an open track first, so the failed read that follows has something to
    // clear. Unlike the session file, nothing of the earlier read is kept.
    list.read(write(beaconFile(1, 3)), 3, 50);
    list.read(plat::utf8ToWide(m_dir + "/none.BIN"), 3, 50);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getOpenTrack(), 0);
    ASSERT_TRUE(list.writeText(plat::utf8ToWide(m_text)));
    EXPECT_EQ(testenv::readAll(m_text), "\xFF\xFE");
    list.read(plat::utf8ToWide(m_dir), 3, 50); // the device folder itself, as an empty name would give
    EXPECT_EQ(list.getCount(), 0);

    // Missing folders are not created; the write reports failure.
    EXPECT_FALSE(list.writeText(plat::utf8ToWide(m_dir + "/no/such/folder/x.bcn")));
}

LAPMIRA_INSTANTIATE_LOCALES(DevBcnRecordFileTest);
} // namespace
