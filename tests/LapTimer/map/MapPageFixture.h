#pragma once
// The project fixture of the export tests with a small program folder of its own: the page
// script, style and language files the writers embed (one of them UTF-16LE with CR LF ends), an
// image and the logo. Page texts are compared with the program folder written as "<PROGRAM>/".

#include "LapTimer/export/ProjExportFixture.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/Golden.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace maptest
{
class MapPageTest : public exporttest::ProjExportTest
{
protected:
    void SetUp() override
    {
        exporttest::ProjExportTest::SetUp();
        program = testenv::makeTempDir("program");
        put("web/js/gmap/obgmapview.js", "function mapMain() {}\r\nfunction initLayout() {}\r\n");
        put("web/css/obgmapview.css", "body { margin: 0; }\n");
        // "// Pr\u00e9f\u00e9rences" + CR LF, UTF-16LE with its mark.
        put("web/js/gmap/stbl/EN.js", std::string("\xFF\xFE", 2) + plat::wideToUtf16le(L"// Pr\u00e9f\r\nvar T = 1;\r\n"));
        put("web/js/gmap/stbl/Korean.js", "var T = 11;\n");
        put("web/js/imgctrl/lytebox.js", "// box\n");
        put("web/js/imgctrl/lytebox_preview.css", ".lytebox { top: 0; }\n");
        put("web/js/imgctrl/images/locate.png", "png");
        put("kelvra_logo.png", "logo");
    }

    void put(const std::string& rel, const std::string& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(program) / rel;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    CString programFolder() const { return CString(plat::utf8ToWide(program)); }

    // The page with the program folder replaced, for goldens.
    std::wstring portable(std::wstring text) const
    {
        const std::wstring folder = plat::utf8ToWide(program);
        for (size_t at = text.find(folder); at != std::wstring::npos; at = text.find(folder, at))
            text.replace(at, folder.size(), L"<PROGRAM>");
        return text;
    }

    static void golden(const std::string& name, const std::wstring& text)
    {
        testenv::expectGolden("LapTimer/map/golden", name, CString(text));
    }

    std::string program;
};
} // namespace maptest
