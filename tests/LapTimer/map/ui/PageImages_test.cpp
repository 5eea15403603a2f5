// Every image the preview page names is there when the page is written from the program's own
// folder as the build lays it out, and decodes, at the size the page gives it where it gives one.
#include "LapTimer/map/MapPageFixture.h"

#include "ProjHtmlPage.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "utList.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

namespace
{
using maptest::MapPageTest;

// Page-relative image path -> the size the page gives it (0 x 0 when it gives none).
std::map<std::string, wxSize> imagesNamed(const std::string& page)
{
    std::map<std::string, wxSize> images;
    static const std::regex src("src='([^']+\\.png)'");
    for (std::sregex_iterator it(page.begin(), page.end(), src), end; it != end; ++it)
        images.emplace((*it)[1].str(), wxSize());
    // The option object's icon descriptors: {"fileName", "height", "relPath", "width"} and the logo.
    static const std::regex object("\\{[^{}]*\\.png\"[^{}]*\\}");
    static const std::regex member("\"(fileName|relPath|imgURL|width|height)\" : \"?([^\",]*)\"?");
    for (std::sregex_iterator it(page.begin(), page.end(), object), end; it != end; ++it)
    {
        std::map<std::string, std::string> m;
        const std::string text = it->str();
        for (std::sregex_iterator f(text.begin(), text.end(), member); f != end; ++f)
            m[(*f)[1].str()] = (*f)[2].str();
        const std::string path = m.count("imgURL") ? m["imgURL"] : "preview.files/" + m["relPath"] + m["fileName"];
        images[path] = wxSize(std::stoi(m["width"]), std::stoi(m["height"]));
    }
    return images;
}
} // namespace

TEST_F(MapPageTest, EveryImageOfThePreviewIsThereAndDecodes)
{
    wxInitAllImageHandlers();
    HtmlExportRequest_S options;
    // The folder the program runs from, with the page tree and logo the build copies beside it.
    options.programFolder = CString(plat::utf8ToWide(LAPMIRA_BIN_DIR));
    hxlProjHtmlPage_C preview(nullptr, options);
    CString folder, page;
    ASSERT_FALSE(preview.preview(folder, page, nullptr, {}, 0).IsEmpty());
    const std::string text = testenv::readAll(plat::wideToUtf8(page.str()));

    const std::map<std::string, wxSize> images = imagesNamed(text);
    // The 17 preloads, the slider's two, blocked.png and the logo; the option object's icons.
    for (const char* name : {"images/add_poi.png", "images/zoo2.png", "slider/pause.png", "images/blocked.png",
                             "images/POI_other.png", "images/line_start.png", "kelvra_logo.png"})
    {
        bool found = false;
        for (const auto& [path, size] : images)
            found = found || path.ends_with(name);
        EXPECT_TRUE(found) << name << " not named by the page";
    }
    for (const auto& [path, size] : images)
    {
        const std::string file = plat::wideToUtf8(folder.str()) + path;
        ASSERT_TRUE(std::filesystem::exists(file)) << path;
        wxImage image;
        wxLogNull quiet; // a file that does not decode fails here, not in a message box
        ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG)) << path;
        if (size != wxSize())
        {
            EXPECT_EQ(image.GetSize(), size) << path;
        }
    }
}
