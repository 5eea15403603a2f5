// The HTML export's photos under Xvfb (the program's image codec): every photo the page's
// pop-ups link is in the files folder, a photo whose copy cannot be made is linked by none.

#include "LapTimer/photo/RealPhotos.h"
#include "LapTimer/project/ProjectFixture.h"
#include "support/Files.h"

#include "Photo.h"
#include "ProjExportHtml.h"
#include "hxlFile.h"
#include "hxlImageCodecWx.h"
#include "hxlPOI.h"
#include "hxlType.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace
{
namespace fs = std::filesystem;
using namespace realphoto;

CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

// Real JPEG files are linked to a mark in the project's database, which is how a mark's pop-up
// comes to its photos.
struct HtmlExportPhotosTest : projtest::ProjectTest
{
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Puts a default-built runner in place of whatever tag tool was set before.
        photoTagTool() = CExifToolRunner();
        dir = testenv::makeTempDir("html photos");
        poiType = hxlType_C::Create(doc.get(), L"Place", L"", nullptr, nullptr, 9, true);
    }
    // Writes a 300 x 200 JPEG with a capture time, makes a photo of it and links the photo's file
    // record to the mark. The caller owns the photo and has to keep it while the export uses it.
    // EXPECT does not stop the function, so the record is checked again before linking.
    std::unique_ptr<CPhoto> photoAt(const std::string& name, hxlPOI_C* mark)
    {
        const std::string path = dir + "/" + name;
        writeJpeg(path, 300, 200, [](int x, int) { return x < 40 ? kRed : kBlue; });
        EXPECT_TRUE(tag(path, {L"-DateTimeOriginal=2023:07:14 09:30:12"}));
        auto photo = std::make_unique<CPhoto>(wide(path), 0, 0, nullptr, doc.get(), &wxImageCodec());
        EXPECT_TRUE(photo->getFileRecord());
        if (photo->getFileRecord())
            db->createLink(HXL_FTAG, photo->getFileRecord(), mark);
        return photo;
    }

    std::string dir;
    hxlType_C* poiType = nullptr;
};
} // namespace

TEST_F(HtmlExportPhotosTest, EveryPhotoThePageLinksIsWrittenBesideIt)
{
    hxlPOI_C* mark = hxlCreatePOI(doc.get(), L"Pit", poiType, zqIntPoint_C(0, 0), zqGeoPoint_C(121.26, 25.51, 30),
                                  nullptr, false);
    ASSERT_TRUE(mark);
    std::unique_ptr<CPhoto> kept = photoAt("kept.jpg", mark);
    std::unique_ptr<CPhoto> gone = photoAt("gone.jpg", mark);
    // The second photo's file went away after it was added: no copy of it can be made.
    fs::remove(dir + "/gone.jpg");

    const std::string files = dir + "/page.files";
    fs::create_directories(files);
    utList_C written;
    // Both photos are still linked to the mark in the database, but only those copied go into the
    // written list. The page is given that list below, and it decides which links appear.
    writeHtmlExportPhotos(wide(files), {kept.get(), gone.get()}, 0, written);
    ASSERT_EQ(written.count(), 1);

    hxlExportSettings_S settings(2);
    const std::string pagePath = dir + "/page.htm";
    settings.outputPath = plat::utf8ToWide(pagePath).c_str();
    // Relative to the page, so the links read page.files/... and match the pattern below.
    settings.filesFolder = L"page.files";
    utList_C lines;
    utList_C marks;
    marks.pushBack(mark);
    hxlProjExportHtml_C page(&settings, &lines, &marks, &written);
    ASSERT_TRUE(page.exportFile());

    // Each picture the pop-up names is there, the copy whole and the thumbnail 120 high.
    const std::string text = testenv::readAll(pagePath);
    // The first group tells the thumbnail (t) from the full copy (p), the second is the id of the
    // photo's file record.
    const std::regex link(R"(page\.files/([pt])(\d+)\.jpg)");
    int links = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it, ++links)
    {
        const std::string file = dir + "/" + (*it)[0].str();
        ASSERT_TRUE(fs::exists(file)) << file;
        // Every link must carry the kept photo's id, which also rules out a link to the deleted
        // one.
        EXPECT_EQ((*it)[2].str(), std::to_string(kept->getFileRecord()->getId()));
        if ((*it)[1] == "t")
            EXPECT_EQ(decode(file).height, 120);
        else
            EXPECT_EQ(bytes(file), bytes(dir + "/kept.jpg"));
    }
    // Without this count the loop would pass on a page that links no photo at all; one thumbnail
    // and one full copy make two.
    EXPECT_GE(links, 2) << text;
}

// The preview shows each written photo's thumbnail and preloads the photo; a photo that could not
// be written shows nothing.
TEST_F(HtmlExportPhotosTest, PreviewShowsTheThumbnailsOfThePhotosWritten)
{
    hxlPOI_C* mark = hxlCreatePOI(doc.get(), L"Pit", poiType, zqIntPoint_C(0, 0), zqGeoPoint_C(121.26, 25.51, 30),
                                  nullptr, false);
    ASSERT_TRUE(mark);
    std::unique_ptr<CPhoto> kept = photoAt("kept.jpg", mark);
    std::unique_ptr<CPhoto> gone = photoAt("gone.jpg", mark);
    fs::remove(dir + "/gone.jpg");
    const std::string program = dir + "/program";
    // A minimal program folder: an empty image folder and a logo file, whose content is not looked
    // at.
    fs::create_directories(program + "/web/js/imgctrl/images");
    testenv::writeFile(program + "/kelvra_logo.png", "logo");

    HtmlExportRequest_S request;
    request.folder = wide(dir);
    request.fileName = wide(dir + "/preview.htm");
    request.prefix = L"preview";
    request.programFolder = wide(program);
    request.photos = {kept.get(), gone.get()};
    request.preview = true;
    utList_C none;
    // The request holds only a pointer, so the empty list has to outlive the export call.
    request.lines = &none;
    ASSERT_TRUE(exportProjectHtml(doc.get(), request));

    const std::string text = testenv::readAll(dir + "/preview.htm");
    const std::string id = std::to_string(kept->getFileRecord()->getId());
    // The visible thumbnail comes first, then the full photo in a hidden image that makes the
    // browser load it. As </body> follows directly, the text also shows that nothing was written
    // for the deleted photo after it.
    EXPECT_NE(text.find("<img  src='preview.files/t" + id + ".jpg'>\n<img style='display:none;' src='preview.files/p" +
                        id + ".jpg'>\n</body>"),
              std::string::npos)
        << text;
    // The id is still available because the file record outlives the file itself.
    EXPECT_EQ(text.find("preview.files/t" + std::to_string(gone->getFileRecord()->getId()) + ".jpg"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(dir + "/preview.files/t" + id + ".jpg"));
    EXPECT_TRUE(fs::exists(dir + "/preview.files/p" + id + ".jpg"));
}
