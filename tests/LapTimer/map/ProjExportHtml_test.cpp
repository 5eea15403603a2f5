/*
 * Checks the HTML export of a project, its preview form and the page shown when a map fails to
 * load, and also the creation of line groups. An export takes a request with folder, file name,
 * prefix and program folder, and writes a UTF-8 page next to a files folder named after the
 * prefix. The tests read pages back, look for fragments or compare goldens, and make writes fail
 * to see what is reported and what stays on disk. Previews and failure pages go into the temporary
 * work folder instead.
 */
#include "MapPageFixture.h"

#include "ProjExportHtml.h"
#include "ProjHtmlPage.h"

#include "ShellHelpers.h"
#include "WriteFailure.h"
#include "hxlLine.h"
#include "hxlMap.h"

#include "utList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace
{
using maptest::MapPageTest;
namespace fs = std::filesystem;

// Expects the UTF-8 mark and returns the text after it. EXPECT is used because ASSERT cannot stand
// in a function that returns a value.
std::wstring readUtf8Page(const std::string& path)
{
    const std::string bytes = testenv::readAll(path);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << path;
    return plat::utf8ToWide(bytes.substr(3));
}
} // namespace

TEST_F(MapPageTest, HtmlExportOfAnEmptyProjectUsesTheDefaultView)
{
    HtmlExportRequest_S request;
    request.folder = CString(plat::utf8ToWide(out));
    request.fileName = wfile("trip.htm").c_str();
    request.prefix = L"trip";
    request.programFolder = programFolder();
    utList_C none;
    request.lines = &none;
    ASSERT_TRUE(exportProjectHtml(doc.get(), request));
    const std::wstring page = readUtf8Page(file("trip.htm"));
    // -5000 is outside any real latitude or longitude and marks bounds that no line or point has
    // set.
    for (const wchar_t* bound : {L"maxLat", L"maxLon", L"minLat", L"minLon"})
        EXPECT_NE(page.find(L"\"" + std::wstring(bound) + L"\" : -5000.0"), std::wstring::npos) << bound;
    // With no bounds to fit, the page starts at the fixed view of latitude 45, longitude 10 and
    // zoom 2.
    EXPECT_NE(page.find(L"\"startLat\" : 45 , \"startLon\" : 10 ,"), std::wstring::npos);
    EXPECT_NE(page.find(L"\"zoomLevel\" : 2"), std::wstring::npos);
    EXPECT_EQ(page.find(L"?file=api"), std::wstring::npos) << "no library address set";
    // The UTF-16LE language table is read whole, its CR LF ends kept.
    EXPECT_NE(page.find(L"// Pr\u00e9f\r\nvar T = 1;\r\n</script>"), std::wstring::npos);
    golden("export_empty.htm", portable(page));

    // The files folder holds the program's tree, its images and the logo.
    for (const char* rel : {"trip.files/web/js/gmap/obgmapview.js", "trip.files/images/locate.png",
                            "trip.files/kelvra_logo.png"})
        EXPECT_TRUE(fs::exists(file(rel))) << rel;

    // With a library address the key follows it, "&key=none" without one.
    request.libraryUrl = L"https://maps.example/lib";
    // The same request is run again over the page and files folder already there, so an export
    // must be able to replace an earlier one.
    ASSERT_TRUE(exportProjectHtml(doc.get(), request));
    EXPECT_NE(readUtf8Page(file("trip.htm"))
                  .find(L"<script src=\"https://maps.example/lib?file=api&amp;oe=ISO-8859-1&amp;v=2.140&amp;key=none\""),
              std::wstring::npos);
    // keyText is a whole piece of the query, with its "&" and name, not the bare key. It takes the
    // place of "&key=none".
    request.keyText = L"&key=abc";
    ASSERT_TRUE(exportProjectHtml(doc.get(), request));
    EXPECT_NE(readUtf8Page(file("trip.htm")).find(L"v=2.140&amp;key=abc\""), std::wstring::npos);
}

TEST_F(MapPageTest, HtmlPageCarriesLinesPointsAndPhotos)
{
    hxlExportSettings_S settings(2);
    settings.outputPath = wfile("page.htm").c_str();
    settings.filesFolder = L"page.files";
    utList_C lines;
    fill(lines, {lineC, lineA});
    utList_C pois;
    fill(pois, {pit, start});
    utList_C photos;
    fill(photos, {photo});
    hxlProjExportHtml_C page(&settings, &lines, &pois, &photos);
    // The flag chooses between embedding the file's text, as here, and just referring to it, as
    // for the script below.
    page.head.addCssRef(programFolder() + L"/web/css/obgmapview.css", true);
    // This file does not exist. The export still succeeds and leaves a comment in the page where
    // the style would have been.
    page.head.addCssRef(L"page.files/missing.css", true);
    page.head.addScriptRef(L"page.files/web/a \"b\".js", false);
    zqJsonValue_C value(jsonObject);
    value.addMember(L"name", new zqJsonValue_C(L"</script>"));
    page.head.addStatement(L"gvoInitOption", &value);
    page.head.addStatement(L"gApJsCtrl = false;", nullptr);
    page.body.addStatement(L"initLayout();", nullptr);
    ASSERT_TRUE(page.exportFile());

    const std::wstring text = readUtf8Page(file("page.htm"));
    EXPECT_NE(text.find(L"<!-- can not open file! -->\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"gvoInitOption =  { \"name\" : \"\\u003c/script>\" } ;\n"), std::wstring::npos) << text;
    // The photo's name in the files folder is built from its id, so the page does not depend on
    // the original file name.
    EXPECT_NE(text.find(L"page.files/p" + std::to_wstring(photo->getId()) + L".jpg"), std::wstring::npos);
    // Timed line first.
    EXPECT_LT(text.find(L"'name':\"Run"), text.find(L"'name':\"Untimed\""));
    golden("export_page.htm", portable(text));
}

TEST_F(MapPageTest, HtmlExportRefusesPrefixesThatAreNotPlainNames)
{
    // The prefix becomes part of a folder name, such as trip.files, so separators and dot names
    // could lead the export out of its folder. An empty prefix is refused as well.
    for (const wchar_t* prefix : {L"", L".", L"..", L"../up", L"a/b", L"a\\b", L"/abs"})
    {
        HtmlExportRequest_S request;
        request.folder = CString(plat::utf8ToWide(out));
        request.fileName = wfile("x.htm").c_str();
        request.prefix = prefix;
        request.programFolder = programFolder();
        EXPECT_FALSE(exportProjectHtml(doc.get(), request)) << plat::wideToUtf8(prefix);
    }
    // The folder is still empty after all seven attempts, so a refused prefix leaves nothing
    // behind.
    EXPECT_TRUE(fs::is_empty(out));

    // A program folder without its page tree fails the export too.
    HtmlExportRequest_S request;
    request.folder = CString(plat::utf8ToWide(out));
    request.fileName = wfile("x.htm").c_str();
    request.prefix = L"x";
    // The prefix is valid this time, so the missing program folder is what makes the export fail.
    request.programFolder = CString(plat::utf8ToWide(out + "/nowhere"));
    EXPECT_FALSE(exportProjectHtml(doc.get(), request));
    EXPECT_FALSE(fs::exists(file("x.htm")));
}

// An export that cannot be written says which file and the system's cause, and leaves neither the
// page nor a files folder it made.
TEST_F(MapPageTest, AnExportThatCannotBeWrittenSaysWhichFileAndWhyAndLeavesNothing)
{
    // The two cases fail at different points. With a directory in the page's place, the message
    // names the page. With the target folder missing, it already names x.files.
    const struct
    {
        const char* what;
        std::string folder;
        std::string named; // the file the message names
        int err;
    } cases[] = {
        {"the page's name is a folder", out, out + "/x.htm", EISDIR},
        {"the folder is not there", out + "/gone", out + "/gone/x.files", ENOENT},
    };
    // Stands in the page's place for the first case. The second case uses another folder and is
    // not affected by it.
    fs::create_directory(file("x.htm"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HtmlExportRequest_S request;
        request.folder = CString(plat::utf8ToWide(c.folder));
        request.fileName = CString(plat::utf8ToWide(c.folder + "/x.htm"));
        request.prefix = L"x";
        request.programFolder = programFolder();
        CString failure;
        EXPECT_FALSE(exportProjectHtml(doc.get(), request, &failure));
        EXPECT_EQ(failure, fileWriteFailureText(CString(plat::utf8ToWide(c.named)), c.err));
        // In the first case the target folder can be written to, so a files folder made before the
        // page failed has to be removed again.
        EXPECT_FALSE(fs::exists(c.folder + "/x.files"));
    }
    // Cleaning up must not touch what was there before the export, here the directory that blocked
    // the page.
    EXPECT_TRUE(fs::is_directory(file("x.htm")));
}

// The preview form is written whole into a new private folder of its own each time: the viewer's
// script and preview style inside the page, the page's images preloaded in the body.
TEST_F(MapPageTest, PreviewGoesIntoAFreshFolderWithItsViewerEmbedded)
{
    HtmlExportRequest_S options;
    options.programFolder = programFolder();
    // Set to show that a preview ignores it: the page is expected to say key=none further down.
    options.keyText = L"&key=left-out";
    options.libraryUrl = L"https://maps.example/lib";
    hxlProjHtmlPage_C preview(nullptr, options);
    utList_C none;
    CString folder, page;
    // The folder comes back both as the result and through the first argument. It ends with a
    // separator, since the page's path is the folder with the file name directly after it.
    EXPECT_EQ(preview.preview(folder, page, &none, {}, 0), folder);
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_TRUE(isInsideTempWorkFolder(page));
    EXPECT_EQ(page, folder + L"preview.htm");
    // Read, write and search for the owner and nothing for group or others.
    EXPECT_EQ(fs::status(plat::wideToUtf8(folder.str())).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(plat::wideToUtf8(folder.str()) + "preview.files/web/js/gmap/obgmapview.js"));

    const std::wstring text = readUtf8Page(plat::wideToUtf8(page.str()));
    EXPECT_NE(text.find(L".lytebox { top: 0; }"), std::wstring::npos) << "preview style embedded";
    EXPECT_NE(text.find(L"lytebox_preview.css\" -->\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"lytebox.js\" -->\r\n<!-- START HERE -->\r\n<script  type=\"text/javascript\">\r\n// box\n"),
              std::wstring::npos)
        << "viewer script embedded";
    // The viewer's script is already inside the page, so a reference to its file would load it
    // twice.
    EXPECT_EQ(text.find(L"src=\"preview.files/web/js/imgctrl/lytebox.js\""), std::wstring::npos);
    EXPECT_EQ(text.find(L"lytebox.css"), std::wstring::npos);
    EXPECT_NE(text.find(L"\"ie6Mht\" : true"), std::wstring::npos);
    EXPECT_NE(text.find(L"v=2.140&amp;key=none\""), std::wstring::npos) << "the preview carries no key";
    // The preloads, in order, after the message for pages without scripts.
    const wchar_t* const order[] = {
        L"</noscript><img style='display:none;' src='preview.files/web/js/imgctrl/images/add_poi.png'>\n",
        L"<img style='display:none;' src='preview.files/web/js/imgctrl/images/zoo2.png'>\n"
        L"<img style='display:none;' src='preview.files/web/slider/play.png'>\n"
        L"<img style='display:none;' src='preview.files/web/slider/pause.png'>\n"
        L"<img src='preview.files/web/js/imgctrl/images/blocked.png'>\n"
        L"<img style='display:none;' src='preview.files/kelvra_logo.png'>\n</body>"};
    size_t at = 0;
    for (const wchar_t* part : order)
    {
        // Each search starts where the part before it was found, so the loop passes just when the
        // parts stand in this order.
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::wstring::npos) << plat::wideToUtf8(part);
        at = found;
    }

    CString again, againPage;
    preview.preview(again, againPage, &none, {}, 0);
    // The same object gives a new folder the second time, so a preview still open in a browser is
    // not overwritten.
    EXPECT_NE(again, folder);
    EXPECT_TRUE(fs::exists(plat::wideToUtf8(againPage.str())));
}

// Five failure pages in turn, then the first name again; the message in the user's language,
// escaped.
TEST_F(MapPageTest, LoadFailurePagesTakeFiveNamesInTurn)
{
    HtmlExportRequest_S options;
    options.programFolder = programFolder();
    hxlProjHtmlPage_C page(nullptr, options);
    std::vector<std::wstring> names;
    // Six rounds for five names, so the last name must repeat the first.
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(page.showLoadFailPage());
        const std::wstring path = page.loadFailPagePath().str();
        names.push_back(path.substr(path.rfind(L'/') + 1));
        EXPECT_TRUE(isInsideTempWorkFolder(page.loadFailPagePath())) << "no project open: this run's work folder";
    }
    // Position 24 is the digit right after "FailConnectGoogleMapTemp". The first number is read
    // rather than taken as 0, because the counter may already have moved in this process. Starting
    // at 3, the names run 3, 4, 0, 1, 2, 3.
    const int first = names[0][24] - L'0';
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(names[i], L"FailConnectGoogleMapTemp" + std::to_wstring((first + i) % 5) + L".htm");
    const std::wstring text = readUtf8Page(plat::wideToUtf8(page.loadFailPagePath().str()));
    EXPECT_NE(text.find(L"<h2>Failed to load the map!</h2>"), std::wstring::npos) << plat::wideToUtf8(text);
    EXPECT_NE(text.find(L"web/js/imgctrl/images/pagerror.png\""), std::wstring::npos);
}

TEST_F(MapPageTest, LineGroupsAreLinesMarkedAsGroups)
{
    hxlMap_C* map = doc->getGlobalMap();
    hxlLine_C* group = hxlCreateLineGroup(doc.get(), L"Laps", type, map);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->m_nIsGroup, 1);
    EXPECT_STREQ(group->getName(), L"Laps");
    EXPECT_EQ(group->m_nParentId, 0u);
    // The global map may be null, in which case the group's map id is 0.
    EXPECT_EQ(group->m_nMapId, map ? map->getId() : 0u);
    // Looking the id up yields the very same object, so the group is already held by the database
    // when the function returns.
    EXPECT_EQ(static_cast<hxlLine_C*>(db->getRecord(HXL_LINE, group->getId())), group);
    EXPECT_EQ(hxlCreateLineGroup(nullptr, L"Laps", type, map), nullptr);
}
