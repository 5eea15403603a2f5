#include "SportLapModel.h"
#include "SportTrack.h"

#include "LapTimer/sport/SportFixture.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace sporttest;

namespace
{
// Reports no laps and nothing computed; its one effect is to raise the fixture's counter. The
// counter lives outside the model, so its total covers several models. The pointer has to be set
// before recalcLaps is called, which the factory in SetUp does.
struct CountingLapModel : sportLapModel_V
{
    void recalcLaps() override { ++(*recalcs); }
    bool isComputed() const override { return false; }
    int getMaxValidLapNo() const override { return 0; }
    hxlWayPoint_C* getStartWayPoint() const override { return nullptr; }
    int getLapCount() const override { return 0; }
    SportLapValue_S* getLap(int) override { return nullptr; }
    int* recalcs = nullptr;
};

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the bytes are on hand for a read in the next line.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct SportTrackFilesTest : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
        name = uniqueName("Files");
        track = makeTrack(name, samplePoints(3));
        folder = m_projects + "/" + name;
        setSportLapModelFactory([this](CSportTrack*) {
            auto m = std::make_unique<CountingLapModel>();
            m->recalcs = &recalcs;
            return m;
        });
    }
    void TearDown() override
    {
        // The factory is set globally and its lambda points to this fixture, so it must go before
        // the fixture does.
        setSportLapModelFactory(nullptr);
        SportTest::TearDown();
    }

    std::string name;
    std::string folder;
    CSportTrack* track = nullptr;
    int recalcs = 0;
};
} // namespace

TEST_F(SportTrackFilesTest, NotesRoundTripWithCrLfAndAByteOrderMark)
{
    // Mixes a lone line feed with a full CR LF. Only the lone one is expanded, which is why
    // writing the text again after reading it gives the same bytes.
    track->setNote(L"first line\nsecond\r\nthird \u00e9");
    ASSERT_TRUE(track->writeNoteTxt());
    const std::string bytes = testenv::readAll(folder + "/note.txt");
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2),
              L"first line\r\nsecond\r\nthird \u00e9");

    // Puts another note in memory, so that the old text can only come back from the file.
    track->setNote(L"changed");
    ASSERT_TRUE(track->readNoteTxt());
    EXPECT_EQ(track->getNote(), L"first line\r\nsecond\r\nthird \u00e9");
    EXPECT_EQ(track->getFieldText(L"FieldNote"), L"first line\r\nsecond\r\nthird \u00e9");
    ASSERT_TRUE(track->writeNoteTxt()); // written again unchanged
    EXPECT_EQ(testenv::readAll(folder + "/note.txt"), bytes);

    // An empty note writes nothing and leaves the file there.
    track->setNote(L"");
    EXPECT_FALSE(track->writeNoteTxt());
    EXPECT_EQ(testenv::readAll(folder + "/note.txt"), bytes);
}

TEST_F(SportTrackFilesTest, ALongNoteReadsBackAsWrittenUpToTheLimit)
{
    testenv::DebugLogCapture log;
    // 2048 UTF-16 units are the most that are read; the writer writes no more than that.
    struct
    {
        const char* what;
        std::wstring note;
        std::wstring expected;
    } cases[] = {
        {"exactly the limit", std::wstring(2048, L'm'), std::wstring(2048, L'm')},
        {"over the limit", std::wstring(3000, L'n'), std::wstring(2048, L'n')},
        {"line feeds grow to CR LF", std::wstring(2040, L'a') + L"\n\n\n\n\n",
         std::wstring(2040, L'a') + L"\r\n\r\n\r\n\r\n"},
        {"a pair of surrogates is not split", std::wstring(2047, L'p') + L"\U0001F3C1tail", std::wstring(2047, L'p')},
    };
    // Units are counted after line feeds have grown: 2040 letters and five CR LF pairs make 2050,
    // and the cut at 2048 leaves four pairs. In the last case the flag would take units 2048 and
    // 2049, so it is dropped whole and 2047 letters remain.
    for (const auto& c : cases)
    {
        track->setNote(CString(c.note));
        ASSERT_TRUE(track->writeNoteTxt()) << c.what;
        // 2048 units of two bytes each, plus two bytes for the mark, make 4098.
        EXPECT_LE(testenv::readAll(folder + "/note.txt").size(), 4098u) << c.what;
        track->setNote(L"other");
        ASSERT_TRUE(track->readNoteTxt()) << c.what;
        EXPECT_EQ(track->getNote().str(), c.expected) << c.what;
    }
    EXPECT_NE(log.text().find(L"[CSportTrack::writeFileText] text cut to 4096 bytes: "), std::wstring::npos);

    // A longer file from elsewhere gives its first 4096 bytes.
    writeBytes(folder + "/note.txt", "\xFF\xFE" + plat::wideToUtf16le(std::wstring(2500, L'x')));
    ASSERT_TRUE(track->readNoteTxt());
    EXPECT_EQ(track->getNote().str(), std::wstring(2048, L'x'));
}

TEST_F(SportTrackFilesTest, TextsNeedTheUtf16MarkAndEndAtANul)
{
    const std::wstring bcn = L"B1,47.1,8.2";
    // The length is given because the literal contains NUL bytes. The four bytes are a NUL unit
    // and an x after it, and the x must not show up in the result.
    writeBytes(folder + "/trackmap.txt", "\xFF\xFE" + plat::wideToUtf16le(bcn) + std::string("\0\0x\0", 4));
    ASSERT_TRUE(track->readTrackmapTxt());
    EXPECT_EQ(track->getUsedBcn(), CString(bcn));
    EXPECT_EQ(track->getFieldText(L"UsedBcn"), CString(bcn));

    // One text has no mark, one has the UTF-8 mark, and one is a single byte, too short for a
    // mark. Each read must fail and leave the note as it was.
    for (const std::string& bad :
         {std::string("plain text"), std::string("\xEF\xBB\xBFutf8"), std::string("\xFF")})
    {
        writeBytes(folder + "/note.txt", bad);
        track->setNote(L"same");
        EXPECT_FALSE(track->readNoteTxt());
        EXPECT_EQ(track->getNote(), L"same");
    }
    std::filesystem::remove(folder + "/start_wp.txt");
    EXPECT_FALSE(track->readStartWpTxt());
    // Neither the failed reads nor the map text may set off a recalculation.
    EXPECT_EQ(recalcs, 0);
}

TEST_F(SportTrackFilesTest, StartPointSettingsRoundTripAndApplyTheDragSetters)
{
    track->setRacingType(CSportTrack::RACE_DRAG);
    track->setDeviceModel(2);
    track->setFieldText(L"K3kDragStartWp", L"4,9,");
    CSportTrack writer(track->getStoredLine(), nullptr); // the list is read with the fields
    writer.setFieldInt(L"FieldDragType", 1);
    writer.setFieldDouble(L"FieldDragDistanceStart", 0);
    writer.setFieldDouble(L"FieldDragDistance", 0.402336);
    ASSERT_TRUE(writer.writeStartWpTxt());
    const std::string bytes = testenv::readAll(folder + "/start_wp.txt");
    // The order is device model, start list, drag type, start and end, each closed by a semicolon.
    // The list can therefore contain commas, and distances are written with six decimals.
    EXPECT_EQ(plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2), L"2;4,9,;1;0.000000;0.402336;");

    // The reader shares its stored line with the writer, so the values are cleared first;
    // otherwise they could come from the fields instead of the file.
    CSportTrack reader(track->getStoredLine(), nullptr);
    reader.setDeviceModel(0);
    reader.setFieldText(L"K3kDragStartWp", L"");
    reader.setFieldText(L"FieldDragType", L"");
    ASSERT_TRUE(reader.readStartWpTxt());
    EXPECT_EQ(recalcs, 2); // both drag setters recalculate
    EXPECT_EQ(reader.getDeviceModel(), 2);
    EXPECT_EQ(reader.getDragStartList(), L"4,9,");
    EXPECT_EQ(reader.getFieldText(L"K3kDragStartWp"), L"4,9,");
    EXPECT_EQ(reader.getFieldText(L"FieldDragIsDistance"), L"1");
    int type = 0;
    double start = -1, end = -1;
    EXPECT_TRUE(reader.getDragType(type, start, end));
    EXPECT_EQ(type, 1);
    EXPECT_DOUBLE_EQ(end, 0.402336);

    struct Case
    {
        const wchar_t* text;
        int model;
        int type;
        const wchar_t* isDistance;
        double end;
    };
    // TRUE and FALSE read as types 1 and 0, and the distance flag is "1" for type 1 alone: type 2
    // in the last row gives "0". A model that is no number reads as 0.
    const Case cases[] = {
        {L"1;;TRUE;0.1;0.2;", 1, 1, L"1", 0.2},
        {L"2;3,;FALSE;0;0.5;", 2, 0, L"0", 0.5},
        {L"3;1,2,", 3, 0, L"0", 0},     // too few positions: the rest reads empty
        {L"x;;2;0;0.3", 0, 2, L"0", 0}, // the last position lacks its ';'
    };
    for (const Case& c : cases)
    {
        // The same reader goes through all rows, so values of the row before must be replaced: the
        // end of 0.5 from the second row has to become 0 in the third.
        writeBytes(folder + "/start_wp.txt", "\xFF\xFE" + plat::wideToUtf16le(c.text));
        ASSERT_TRUE(reader.readStartWpTxt()) << c.text;
        reader.getDragType(type, start, end);
        EXPECT_EQ(reader.getDeviceModel(), c.model) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_DOUBLE_EQ(end, c.end) << c.text;
        EXPECT_EQ(reader.getFieldText(L"FieldDragIsDistance"), c.isDistance) << c.text;
    }
}
