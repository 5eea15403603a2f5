#include "MapPageFixture.h"

#include "MapPageWriter.h"

#include "utList.h"

#include <gtest/gtest.h>

namespace
{
using maptest::MapPageTest;

std::wstring readUtf16Page(const std::string& path, bool& hadMark)
{
    const std::string bytes = testenv::readAll(path);
    hadMark = bytes.compare(0, 2, "\xFF\xFE") == 0;
    return plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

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
    options.positionIcon.relPath = L"own/";
    utList_C none;
    ASSERT_TRUE(hxlExportMapPage(doc.get(), wfile("empty.htm").c_str(), &none, &none, options, L""));

    bool mark = false;
    const std::wstring page = readUtf16Page(file("empty.htm"), mark);
    EXPECT_TRUE(mark);
    EXPECT_EQ(countOf(page, L"\r\r"), 0u);
    EXPECT_NE(page.find(L"    gvoaMarkers = [\r\n    ];\r\n"), std::wstring::npos);
    EXPECT_NE(page.find(L"    gvoaLines = [\r\n\r\n    ];\r\n"), std::wstring::npos);
    EXPECT_NE(page.find(L"'minLat':-5000.000000,'minLon':-5000.000000,'maxLat':-5000.000000,"
                        L"'maxLon':-5000.000000,"),
              std::wstring::npos);
    EXPECT_NE(page.find(L"    gvbChinaMap = true;\r\n"), std::wstring::npos);
    // No library address set: nothing outside the program is loaded.
    EXPECT_EQ(page.find(L"http:"), page.find(L"http://www.w3.org"));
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
    fill(lines, {lineC, lineA, lineB});
    utList_C pois;
    // The untimed start point goes after the timed pit.
    fill(pois, {start, pit});
    const std::wstring path = wfile("page.htm");
    ASSERT_TRUE(hxlExportMapPage(doc.get(), path.c_str(), &lines, &pois, options, L"photos"));

    bool mark = false;
    const std::wstring page = readUtf16Page(file("page.htm"), mark);
    EXPECT_LT(page.find(L"'name':\"Pit & \\x3clane> ]]>\""), page.find(L"'name':\"Start\""));
    EXPECT_LT(page.find(L"'name':\"Warm-up\""), page.find(L"'name':\"Run & \\x3cfast> ]]> end\""));
    EXPECT_NE(page.find(L"stbl/Korean.js"), std::wstring::npos);
    EXPECT_NE(page.find(L"<script src=\"https://maps.example/lib?file=api&amp;oe=ISO-8859-1&amp;v=2.140&amp;key=k&amp;1\""),
              std::wstring::npos);
    golden("standalone_page.htm", portable(page));
}
