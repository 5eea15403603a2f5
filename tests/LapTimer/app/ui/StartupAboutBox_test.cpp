#include "DlgAbout.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>

namespace
{
wxString labelOf(wxWindow* dlg, int id)
{
    auto* label = dynamic_cast<wxStaticText*>(dlg->FindWindow(id));
    return label ? label->GetLabel() : wxString("(none)");
}

TEST(StartupAboutBox, WithoutBrandingShowsOnlyVersionBuildDateAndTrackMap)
{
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
} // namespace
