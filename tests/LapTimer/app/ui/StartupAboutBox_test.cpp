/*
 * Builds the real about dialog from a fixed build date and track map time and reads its texts back
 * by control id. One test compares the box with and without a company name and address, the other
 * changes the language and looks at the build date line. The texts are made before the dialog is,
 * so the language has to be set before makeAboutBoxText() runs.
 */
#include "DlgAbout.h"

#include "LangString.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>

namespace
{
wxString labelOf(wxWindow* dlg, int id)
{
    // A control that is missing or is no static text gives "(none)", so the comparison fails with
    // a readable value instead of a null pointer being followed.
    auto* label = dynamic_cast<wxStaticText*>(dlg->FindWindow(id));
    return label ? label->GetLabel() : wxString("(none)");
}

TEST(StartupAboutBox, WithoutBrandingShowsOnlyVersionBuildDateAndTrackMap)
{
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 UTC, which the track map line
    // below shows to the minute.
    AboutBoxText_S text = makeAboutBoxText("Jan  2 2024", 1700000000);
    auto* dlg = new CDlgAbout(nullptr, text);
    EXPECT_EQ(dlg->GetTitle(), "About");
    EXPECT_EQ(labelOf(dlg, CDlgAbout::IDC_VERSION), "Kelvra - Lapmira Version 3.99.830");
    EXPECT_EQ(labelOf(dlg, CDlgAbout::IDC_BUILD_DATE), "Build Date: Jan  2 2024");
    EXPECT_EQ(labelOf(dlg, CDlgAbout::IDC_TRACKMAP), "Trackmap: 2023/11/14 22:13");
    EXPECT_EQ(dlg->FindWindow(CDlgAbout::IDC_LOGO), nullptr);
    EXPECT_EQ(dlg->FindWindow(CDlgAbout::IDC_COMPANY_NAME), nullptr);
    EXPECT_EQ(dlg->FindWindow(CDlgAbout::IDC_COMPANY_URL), nullptr);
    // Nothing else speaks in the box: the three lines and the button.
    int texts = 0;
    for (wxWindow* child : dlg->GetChildren())
        texts += dynamic_cast<wxStaticText*>(child) != nullptr;
    EXPECT_EQ(texts, 3);
    dlg->Destroy();

    text.companyName = L"Dealer Ltd";
    text.companyUrl = L"https://dealer.example";
    dlg = new CDlgAbout(nullptr, text);
    EXPECT_EQ(labelOf(dlg, CDlgAbout::IDC_COMPANY_NAME), "Dealer Ltd");
    EXPECT_NE(dlg->FindWindow(CDlgAbout::IDC_COMPANY_URL), nullptr);
    dlg->Destroy();
}
TEST(StartupAboutBox, ShowsTheBuildDateAsTheChosenLanguageWritesADate)
{
    // The language outlives this test, so the destructor puts English back even if the loop is
    // left early.
    struct EnglishAfterwards
    {
        ~EnglishAfterwards() { setLangStringLanguage(kLangEnglishUS); }
    } english;
    // The month's name and the order of the language, not the compiler's English.
    const struct
    {
        WORD language;
        const wchar_t* shown;
    } cases[] = {
        {1031, L"Erstellungsdatum: 2. Januar 2024"},
        {1041, L"ビルド日: 2024年1月2日"},
        {kLangEnglishUS, L"Build Date: Jan  2 2024"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        setLangStringLanguage(c.language);
        auto* dlg = new CDlgAbout(nullptr, makeAboutBoxText("Jan  2 2024", 1700000000));
        EXPECT_EQ(labelOf(dlg, CDlgAbout::IDC_BUILD_DATE), wxString(c.shown));
        dlg->Destroy();
    }
    // A date the compiler did not write is shown as it is rather than as a wrong day.
    EXPECT_EQ(buildDateInLanguage("Foo 2 2024", 1031), L"Foo 2 2024");
}
} // namespace
