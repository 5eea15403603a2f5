/*
 * Checks the script text that lines and points of interest are turned into for a map page: encoded
 * polylines, coordinate arrays, replay points and object literals. The fixture supplies a document
 * with ready-made lines, points of interest and a photo, and exactLine adds lines with chosen
 * positions and levels. Each test calls a writer, checks its bool result, then reads the text back
 * by decoding it, matching it with a regex or searching for exact fragments. Input with nothing to
 * show must make the writer return false.
 */
#include "LapTimer/export/ProjExportFixture.h"

#include "hxlMapScript.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
using exporttest::ProjExportTest;

// The page's decoder: chunks of five bits from character - 63, the sign in the lowest bit.
std::vector<long long> decodeNumbers(const std::wstring& text, bool isSigned)
{
    std::vector<long long> out;
    size_t i = 0;
    while (i < text.size())
    {
        unsigned long long v = 0;
        int shift = 0;
        unsigned b = 0;
        do
        {
            // A value of 0x20 or more after the subtraction means another chunk follows, lowest
            // bits first: "_@" gives 32 and 1, so v = 0 | 1 << 5 = 32. Text that ends inside a
            // number makes at() throw instead of reading past the end.
            b = static_cast<unsigned>(text.at(i++)) - 63;
            v |= static_cast<unsigned long long>(b & 0x1f) << shift;
            shift += 5;
        } while (b >= 0x20);
        // A set lowest bit means the remaining bits are inverted: 2 gives 1, 1 gives ~0 = -1 and 3
        // gives -2.
        out.push_back(isSigned ? ((v & 1) ? ~static_cast<long long>(v >> 1) : static_cast<long long>(v >> 1))
                               : static_cast<long long>(v));
    }
    return out;
}

int countOf(const std::wstring& text, const std::wstring& part)
{
    int n = 0;
    // The search resumes after the whole match, so overlapping occurrences count once.
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class MapScriptTest : public ProjExportTest
{
protected:
    // Positions exact in binary, so floor(degrees x 100000) has one answer.
    hxlLine_C* exactLine(std::initializer_list<std::pair<double, double>> latLon, std::vector<int> levels)
    {
        hxlLine_C* line = hxlCreateLine(doc.get(), L"exact", type, nullptr, nullptr);
        size_t i = 0;
        // Pairs are written latitude first but gpsPoint takes the longitude first, hence the swap.
        // There must be a level for each pair, or at() throws.
        for (auto [lat, lon] : latLon)
            gpsPoint(line, lon, lat, 0, 0, 0, 0, 0)->setLevel(levels.at(i++));
        return line;
    }
};
} // namespace

TEST_F(MapScriptTest, EncodedPointsDecodeToTheShownPointsAndLevels)
{
    // The middle point without a level is left out; the last keeps its place whatever its level.
    hxlLine_C* line = exactLine({{25.5, 121.25}, {25.25, 121.375}, {-33.5, -0.5}, {25.125, 121.5}}, {3, -1, 17, -1});
    std::wstring points;
    std::wstring levels;
    ASSERT_TRUE(hxlEncodePolyline(line, points, levels, false));

    // Two numbers per shown point, latitude then longitude, so three shown points give six.
    const std::vector<long long> deltas = decodeNumbers(points, true);
    ASSERT_EQ(deltas.size(), 6u);
    std::vector<long long> absolute;
    long long lat = 0;
    long long lon = 0;
    for (size_t i = 0; i < deltas.size(); i += 2)
    {
        // Each delta counts from the previous shown point, not from one left out: the second
        // latitude delta is -3350000 - 2550000 = -5900000, and 25.25 plays no part. The running
        // sums restore the absolute values.
        absolute.push_back(lat += deltas[i]);
        absolute.push_back(lon += deltas[i + 1]);
    }
    EXPECT_EQ(absolute, (std::vector<long long>{2550000, 12125000, -3350000, -50000, 2512500, 12150000}));
    // Levels are written as 17 minus the level: 3 becomes 14 and 17 becomes 0. The last point has
    // -1 but is written as 17, the value a level of 0 would give.
    EXPECT_EQ(decodeNumbers(levels, false), (std::vector<long long>{14, 0, 17}));

    // A line without points gives nothing.
    hxlLine_C* empty = hxlCreateLine(doc.get(), L"empty", type, nullptr, nullptr);
    std::wstring none;
    EXPECT_FALSE(hxlEncodePolyline(empty, none, none, false));
    EXPECT_TRUE(none.empty());
    std::wstring obj;
    EXPECT_FALSE(hxlLineToJsObject(empty, obj, false, true));
    EXPECT_TRUE(obj.empty());
}

TEST_F(MapScriptTest, PathArrayLeavesOutPositionsAPageCannotShow)
{
    std::wstring text;
    hxlPathArray_S info;
    ASSERT_TRUE(hxlBuildPathArray(lineB, text, info, false));
    // b3 stands at (0,0).
    EXPECT_EQ(text, L"[[-33.500000,-0.500000],[-33.400000,-0.400000]]");
    // The count and the bounds cover the written points alone. Had the point at (0,0) been
    // included, maxLon would be 0 instead of -0.4.
    EXPECT_EQ(info.count, 2);
    EXPECT_DOUBLE_EQ(info.minLat, -33.5);
    EXPECT_DOUBLE_EQ(info.maxLon, -0.4);
}

TEST_F(MapScriptTest, ReplayPointsStepThroughTimeOrCount)
{
    // Matches the inner pairs only: the outer bracket is followed by another bracket, not by a
    // number.
    const std::wregex pair(L"\\[(-?[0-9.]+),(-?[0-9.]+)\\]");
    const auto pairs = [&](hxlLine_C* line) {
        std::wstring text;
        // EXPECT and not ASSERT, because ASSERT needs a function returning void and this lambda
        // returns the pairs.
        EXPECT_TRUE(hxlWriteReplayPoints(line, text, false));
        std::vector<std::pair<double, double>> out;
        for (std::wsregex_iterator it(text.begin(), text.end(), pair), end; it != end; ++it)
            out.emplace_back(std::stod((*it)[1].str()), std::stod((*it)[2].str()));
        return out;
    };
    // Points at 0 s, 1 s and 10 s: step k of 99 stands at 10k/99 s.
    hxlLine_C* line = hxlCreateLine(doc.get(), L"timed", type, nullptr, nullptr);
    gpsPoint(line, 20, 10, 0, exporttest::kLineA, 0, 0, 0);
    gpsPoint(line, 20, 11, 0, exporttest::kLineA + 1, 0, 0, 0);
    gpsPoint(line, 20, 12, 0, exporttest::kLineA + 10, 0, 0, 0);
    const auto timed = pairs(line);
    ASSERT_EQ(timed.size(), 100u);
    EXPECT_DOUBLE_EQ(timed.front().first, 10);
    // Step 9 stands at 90/99 = 0.909 s, inside the first second, where the latitude goes from 10
    // to 11: 10.909.
    EXPECT_NEAR(timed[9].first, 10 + 90.0 / 99, 1e-6);
    // Step 50 stands at 500/99 = 5.05 s, which is 4.05 s into the 9 s stretch from 11 to 12: about
    // 11.45. Steps spread by point count would give about 11.01 here.
    EXPECT_NEAR(timed[50].first, 11 + (500.0 / 99 - 1) / 9, 1e-6);
    EXPECT_DOUBLE_EQ(timed.back().first, 12);

    // Without times the steps follow the point count: the middle of three points at step 49.5.
    const auto untimed = pairs(exactLine({{10, 20}, {11, 20}, {12, 20}}, {0, 0, 0}));
    ASSERT_EQ(untimed.size(), 100u);
    // Three points make two stretches, so step 33 lies 2 x 33/99 = 0.667 of the way along the
    // first, and step 66 at 1.333 lies in the second.
    EXPECT_NEAR(untimed[33].first, 10 + 2.0 * 33 / 99, 1e-6);
    EXPECT_NEAR(untimed[66].first, 10 + 2.0 * 66 / 99, 1e-6);

    std::wstring text;
    // One point leaves no stretch to step along, so there is no replay.
    EXPECT_FALSE(hxlWriteReplayPoints(exactLine({{10, 20}}, {0}), text, false));
}

TEST_F(MapScriptTest, LineObjectKeepsItsScriptBlockClosed)
{
    lineA->setName(L"Lap </script><script>alert(1)</script> \"a\" 'b' \\");
    std::wstring obj;
    ASSERT_TRUE(hxlLineToJsObject(lineA, obj, false, true));
    // An HTML parser ends a script block at a closing tag even inside a string literal, so no '<'
    // may appear anywhere in the object. The \x3c form still reads as '<' in JavaScript, which
    // takes exactly two hex digits after \x.
    EXPECT_EQ(obj.find(L'<'), std::wstring::npos) << obj;
    EXPECT_NE(obj.find(L"'name':\"Lap \\x3c/script>\\x3cscript>alert(1)\\x3c/script> \\\"a\\\" \\'b\\' \\\\\""),
              std::wstring::npos)
        << obj;
    // Fill colour 0x00ff0000 is blue in 0xAABBGGRR; no width set.
    EXPECT_NE(obj.find(L"'color':\"#0000ff\",'width':0,'distance':"), std::wstring::npos) << obj;
    EXPECT_NE(obj.find(L"'startLat':25.500000,'startLon':121.250000,'endLat':26.000000"), std::wstring::npos) << obj;
    // 100 points have 99 separators between them. The count runs over the whole object, so another
    // nested array in it would change the number.
    EXPECT_EQ(countOf(obj, L"],["), 99) << "100 replay points";
    EXPECT_TRUE(obj.ends_with(L"'marker':null,'startMarker':null}"));

    // Without a style: "null" as a string and width 0; without replay no playPoints.
    hxlLine_C* plain = exactLine({{10, 20}, {11, 21}}, {0, 0});
    std::wstring plainObj;
    ASSERT_TRUE(hxlLineToJsObject(plain, plainObj, false, false));
    EXPECT_NE(plainObj.find(L"'color':\"null\",'width':0,"), std::wstring::npos) << plainObj;
    EXPECT_NE(plainObj.find(L"'minLat':10.000000,'minLon':20.000000,'maxLat':11.000000,'maxLon':21.000000,"),
              std::wstring::npos)
        << plainObj;
    EXPECT_EQ(plainObj.find(L"playPoints"), std::wstring::npos);
}

TEST_F(MapScriptTest, PoiObjectCarriesTimePhotosAndItsLine)
{
    std::wstring obj;
    ASSERT_TRUE(hxlPoiToJsObject(pit, obj, L"trip.files", false, 2, nullptr));
    const std::wstring id = std::to_wstring(photo->getId());
    EXPECT_TRUE(obj.starts_with(L"{'id':" + std::to_wstring(pit->getId()) + L",'lat':25.510000,'lon':121.260000,"))
        << obj;
    EXPECT_NE(obj.find(L"'name':\"Pit & \\x3clane> ]]>\""), std::wstring::npos) << obj;
    EXPECT_NE(obj.find(L"'UTC':" + std::to_wstring(exporttest::kLineA + 60) + L","), std::wstring::npos) << obj;
    EXPECT_NE(obj.find(L"trip.files/p" + id + L".jpg"), std::wstring::npos) << obj;
    EXPECT_NE(obj.find(L"'photos':[{'id':" + id + L",'src':\"trip.files/p" + id + L".jpg\",'thumb':\"trip.files/t" +
                       id + L".jpg\",'caption':\"The \\x3cpit>\"}],'videos':[]}"),
              std::wstring::npos)
        << obj;
    EXPECT_NE(obj.find(L"'icon':\"flag.png\",'lineid':0,"), std::wstring::npos) << obj;
    EXPECT_EQ(obj.find(L'<'), std::wstring::npos) << obj;

    // An empty filter holds no photo; the start point names the line of its via point.
    utList_C filter;
    // The filter pointer has two meanings to keep apart: null lets the photos through, as in the
    // first call, while an empty list lets none through.
    std::wstring startObj;
    ASSERT_TRUE(hxlPoiToJsObject(start, startObj, L"f", false, 0, &filter));
    EXPECT_NE(startObj.find(L"'lineid':" + std::to_wstring(lineA->getId()) + L","), std::wstring::npos) << startObj;
    EXPECT_NE(startObj.find(L"'UTC':null,"), std::wstring::npos) << startObj;
    std::wstring filtered;
    ASSERT_TRUE(hxlPoiToJsObject(pit, filtered, L"f", false, 0, &filter));
    EXPECT_NE(filtered.find(L"'photos':[]"), std::wstring::npos) << filtered;

    // Positions a page cannot show write nothing.
    for (const auto& [lon, lat] : {std::pair{0.0, 0.0}, {10.0, 89.5}, {181.0, 10.0}, {10.0, -90.5}})
    {
        // Each pair is longitude first, as zqGeoPoint_C takes it. Latitude 89.5 is refused too, so
        // the limit lies below the pole. This moves the fixture's point, so checks that need its
        // real position have to come before the loop.
        pit->setPosition(zqGeoPoint_C(lon, lat, 0));
        std::wstring none;
        EXPECT_FALSE(hxlPoiToJsObject(pit, none, L"f", false, 0, nullptr)) << lon << "," << lat;
        EXPECT_TRUE(none.empty());
    }
}
