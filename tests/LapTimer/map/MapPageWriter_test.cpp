/*
 * Checks the stand-alone map page, both as a complete export written to disk and as text built
 * step by step through the writer. Exported pages are read back as UTF-16LE and searched for
 * fragments, and one full page is compared with a golden file. The writer is driven in a fixed
 * order, markers first, then lines, then finish(), and the page's bounds gather from the lines on
 * the way. Program files and paths come from the shared fixture.
 */
#include "MapPageFixture.h"

#include "MapPageWriter.h"

#include "utList.h"

#include <gtest/gtest.h>

namespace
{
using maptest::MapPageTest;

// Reports through hadMark whether the byte order mark was there but skips two bytes either way, so
// callers check the flag before relying on the text. The file must hold at least two bytes.
std::wstring readUtf16Page(const std::string& path, bool& hadMark)
{
    const std::string bytes = testenv::readAll(path);
    hadMark = bytes.compare(0, 2, "\xFF\xFE") == 0;
    return plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

// Counts matches that do not overlap by moving on by the length of the part. The part must not be
// empty, or the search would stay where it is.
size_t countOf(const std::wstring& text, const std::wstring& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
} // namespace

TEST_F(MapPageTest, StandAlonePageWithoutDataHasEmptyArraysAndUnsetBounds)
{
    hxlMapPageOptions_S options;
    options.programFolder = programFolder();
    options.engine = 2;
    options.zoomLevel = 3;
    // Just the folder is set here. The checks below expect it to be kept while the file name, size
    // and anchor are filled in.
    options.positionIcon.relPath = L"own/";
    utList_C none;
    ASSERT_TRUE(hxlExportMapPage(doc.get(), wfile("empty.htm").c_str(), &none, &none, options, L""));

    bool mark = false;
    const std::wstring page = readUtf16Page(file("empty.htm"), mark);
    EXPECT_TRUE(mark);
    // The embedded program script already has CR LF ends. Adding a CR to those again would give
    // the doubled form looked for here.
    EXPECT_EQ(countOf(page, L"\r\r"), 0u);
    // The two empty arrays are not laid out alike: the lines' array keeps a blank row between its
    // brackets and the markers' array does not.
    EXPECT_NE(page.find(L"    gvoaMarkers = [\r\n    ];\r\n"), std::wstring::npos);
    EXPECT_NE(page.find(L"    gvoaLines = [\r\n\r\n    ];\r\n"), std::wstring::npos);
    EXPECT_NE(page.find(L"'minLat':-5000.000000,'minLon':-5000.000000,'maxLat':-5000.000000,"
                        L"'maxLon':-5000.000000,"),
              std::wstring::npos);
    EXPECT_NE(page.find(L"    gvbChinaMap = true;\r\n"), std::wstring::npos);
    // No library address set: nothing outside the program is loaded.
    EXPECT_EQ(page.find(L"http:"), page.find(L"http://www.w3.org"));
    // This is how the query after a library address begins, so its absence means that no library
    // is referenced.
    EXPECT_EQ(page.find(L"?file=api"), std::wstring::npos);
    // A descriptor with a folder but no file takes the default file, size and anchor.
    EXPECT_NE(page.find(L"'iconPosOpt': {'relPath':'own/','fileName':'locate.png','width':32,'height':32,"
                        L"'anchorX':24,'anchorY':25}"),
              std::wstring::npos)
        << portable(page);
    EXPECT_TRUE(page.ends_with(L"  </body>\r\n</html>"));
}

TEST_F(MapPageTest, StandAlonePageOfTheProject)
{
    hxlMapPageOptions_S options;
    options.programFolder = programFolder();
    options.languageIndex = 11;
    options.controlFlags = 2;
    options.toolBar = 1;
    options.funcSlideShow = 1;
    options.currentPoiId = 7;
    options.libraryUrl = L"https://maps.example/lib";
    options.apiKey = L"k&1";
    utList_C lines;
    // The order of this list is not the order on the page: the checks below expect lines and
    // points in an order of the exporter's own.
    fill(lines, {lineC, lineA, lineB});
    utList_C pois;
    // The untimed start point goes after the timed pit.
    fill(pois, {start, pit});
    const std::wstring path = wfile("page.htm");
    ASSERT_TRUE(hxlExportMapPage(doc.get(), path.c_str(), &lines, &pois, options, L"photos"));

    bool mark = false;
    const std::wstring page = readUtf16Page(file("page.htm"), mark);
    // In script strings "<" becomes \x3c, so a name cannot open a tag or end the script block,
    // while "&" stays as it is.
    EXPECT_LT(page.find(L"'name':\"Pit & \\x3clane> ]]>\""), page.find(L"'name':\"Start\""));
    EXPECT_LT(page.find(L"'name':\"Warm-up\""), page.find(L"'name':\"Run & \\x3cfast> ]]> end\""));
    EXPECT_NE(page.find(L"stbl/Korean.js"), std::wstring::npos);
    // Inside the attribute "&" is written as &amp;, also the one within the key: "k&1" arrives as
    // k&amp;1.
    EXPECT_NE(page.find(L"<script src=\"https://maps.example/lib?file=api&amp;oe=ISO-8859-1&amp;v=2.140&amp;key=k&amp;1\""),
              std::wstring::npos);
    golden("standalone_page.htm", portable(page));
}

// Each engine loads the library from its own address; the regional ones take no version.
TEST_F(MapPageTest, TheLibraryAddressAndQueryFollowTheEngine)
{
    // Engine 9 is not a known value and is treated like 0, with the global address and the
    // version. An empty key leaves the key parameter out altogether instead of adding an empty
    // one.
    struct Case
    {
        uint8_t engine;
        const wchar_t* key;
        const wchar_t* src; // null: no library reference
    } const cases[] = {
        {0, L"", L"https://maps.example/lib?file=api&amp;oe=ISO-8859-1&amp;v=2.140"},
        {2, L"k", L"https://maps.example/lib?file=api&amp;oe=ISO-8859-1&amp;v=2.140&amp;key=k"},
        {3, L"", L"https://kr.example/lib?file=api&amp;oe=ISO-8859-1"},
        {3, L"k", L"https://kr.example/lib?file=api&amp;oe=ISO-8859-1&amp;key=k"},
        {4, L"k", L"https://ru.example/lib?file=api&amp;oe=ISO-8859-1&amp;key=k"},
        {9, L"", L"https://maps.example/lib?file=api&amp;oe=ISO-8859-1&amp;v=2.140"},
    };
    utList_C none;
    for (const Case& c : cases)
    {
        hxlMapPageOptions_S options;
        options.programFolder = programFolder();
        options.engine = c.engine;
        options.apiKey = c.key;
        options.libraryUrl = L"https://maps.example/lib";
        options.libraryUrlKorean = L"https://kr.example/lib";
        options.libraryUrlRussian = L"https://ru.example/lib";
        ASSERT_TRUE(hxlExportMapPage(doc.get(), wfile("engine.htm").c_str(), &none, &none, options, L""));
        bool mark = false;
        const std::wstring page = readUtf16Page(file("engine.htm"), mark);
        // One script tag with a source in the whole page: the library is referenced, and the
        // program's own script is not loaded that way.
        EXPECT_EQ(countOf(page, L"<script src=\""), 1u) << int(c.engine);
        EXPECT_NE(page.find(std::wstring(L"<script src=\"") + c.src + L"\" type=\"text/javascript\"></script>\r\n"),
                  std::wstring::npos)
            << int(c.engine) << portable(page);
    }
    // A regional engine without its address loads no library, not the global one.
    hxlMapPageOptions_S options;
    options.programFolder = programFolder();
    options.engine = 4;
    options.libraryUrl = L"https://maps.example/lib";
    ASSERT_TRUE(hxlExportMapPage(doc.get(), wfile("engine.htm").c_str(), &none, &none, options, L""));
    bool mark = false;
    // Engine 4 needs libraryUrlRussian. The global address is set here to show that it does not
    // step in.
    EXPECT_EQ(readUtf16Page(file("engine.htm"), mark).find(L"?file=api"), std::wstring::npos);
}

// Lines given by their values and as plain point lists share the lines' array: the value object
// has no distance or start, a point list starts a new row at its hundred-and-first point, and
// both grow the page's bounds.
TEST_F(MapPageTest, LinesByValuesAndPointListsShareTheLinesArray)
{
    hxlMapPageOptions_S options;
    options.programFolder = programFolder();
    // The writer is used directly, so this test must keep the order itself: markers opened and
    // closed before the lines, and finish() last.
    hxlMapPageWriter_C writer(&options);
    writer.beginMarkers();
    writer.endMarkers();
    writer.beginLines();
    zqGeoBox_C box;
    // The box takes longitude before latitude, as addPoint does, while the page text puts latitude
    // first. So 8.0, 47.0 comes out as minLat 47 and minLon 8.
    box.setRange(8.0, 47.0, 8.5, 47.25);
    writer.addLineValues(7, L"Lap \"1\"", L"_p~iF~ps|U", L"BB", L"#ff0000", 3, box);
    writer.beginPointList();
    // One point more than a row holds: points 0 to 99 share the first row, and point 100, at
    // longitude 9.1, starts the second.
    for (int i = 0; i < 101; ++i)
        writer.addPoint(9.0 + i * 0.001, 46.0);
    writer.endPointList();
    writer.beginPointList();
    writer.addPoint(-1.5, 50.125);
    writer.endPointList();
    writer.endLines();

    const std::wstring& text = writer.text();
    const size_t lines = text.find(L"    gvoaLines = [\r\n");
    ASSERT_NE(lines, std::wstring::npos);
    std::wstring expected = L"    gvoaLines = [\r\n"
                            L"{'id':7,'name':\"Lap \\\"1\\\"\",'num':\"_p~iF~ps|U\",'lev':\"BB\",'color':\"#ff0000\","
                            L"'width':3,'minLat':47.000000,'minLon':8.000000,'maxLat':47.250000,'maxLon':8.500000,"
                            L"'marker':null},\r\n      [\r\n        new GLatLng(46.000000,9.000000)";
    // Builds the six decimals from whole numbers, free of floating-point rounding: for i = 1, 9001
    // becomes "9.001" and then "9.001000".
    for (int i = 1; i < 100; ++i)
        expected += L", new GLatLng(46.000000," + std::to_wstring(9000 + i).insert(1, L".") + L"000)";
    expected += L",\r\n        new GLatLng(46.000000,9.100000)\r\n      ],\r\n      [\r\n"
                L"        new GLatLng(50.125000,-1.500000)\r\n      ]\r\n    ];\r\n";
    // Compared before finish(), while the lines' array is still the end of the text.
    EXPECT_EQ(text.substr(lines), expected);

    ASSERT_TRUE(writer.finish(wfile("lists.htm").c_str()));
    // The south and east limits come from the first point list, 46.0 and 9.1, and the north and
    // west limits from the single point, 50.125 and -1.5.
    EXPECT_NE(writer.text().find(L"'minLat':46.000000,'minLon':-1.500000,'maxLat':50.125000,'maxLon':9.100000,"),
              std::wstring::npos);
}
