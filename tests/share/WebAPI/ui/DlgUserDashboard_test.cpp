// The user panel: the picture it finds and how it shows it, and the log-out against a scripted
// loopback HTTPS service.

#include "DlgUserDashboard.h"

#include "AccountDialogTest.h"

#include "support/Files.h"
#include "support/TestEnv.h"

#include <wx/image.h>
#include <wx/stattext.h>

#include <filesystem>

using testenv::AccountDialogTest;
using testenv::ModalScript;

namespace
{
// The panel looks for its picture while it is being constructed, so files and user data have to be
// in place first, and a change to either needs a new panel. None but the log-out test shows the
// panel modally.
class DlgUserDashboardTest : public AccountDialogTest
{
protected:
    // This is a folder although its name ends in .png. The tests expect full paths below it, so an
    // extension in the folder's name must not disturb the search.
    DlgUserDashboardTest() : m_folder(testenv::makeTempDir("png") + "/pictures.png")
    {
        std::filesystem::create_directories(m_folder);
        // Image handlers are registered for the whole process, so they are added only if an
        // earlier test has not done it. Saving the test pictures needs them too.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        UserInfo_S user;
        // The id gives the picture files their name, 57 with an extension, and gender 1 selects
        // default picture 873 when none can be shown.
        user.uid = 57;
        user.gender = 1;
        user.token = L"TOKEN-57";
        user.name = L"Ann";
        user.email = L"ann@b.c";
        store(user);
        // The login state is kept in the client, apart from the stored user, so it is set
        // separately.
        m_client.loginState = 1;
    }
    // A w x h picture of one colour, saved in the given format.
    void picture(const char* name, int w, int h, const wxColour& colour, wxBitmapType type)
    {
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(m_folder + "/" + name), type));
    }
    static wxColour centre(const wxBitmap& bitmap)
    {
        const wxImage image = bitmap.ConvertToImage();
        const int x = image.GetWidth() / 2;
        const int y = image.GetHeight() / 2;
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    std::string m_folder;
};
} // namespace

TEST_F(DlgUserDashboardTest, ShowsTheUserAtTheAnchorWithThePictureScaledToTheBox)
{
    // Twice as wide as high, so that a lost aspect ratio shows in the sizes below.
    picture("57.jpeg", 40, 20, *wxRED, wxBITMAP_TYPE_JPEG);
    {
        CDlgUserDashboard panel(nullptr, m_client, 700, 120, m_folder);
        EXPECT_EQ(m_folder + "/57.jpeg", panel.picturePath());
        // 0 means that a picture file is shown and no default one.
        EXPECT_EQ(0, panel.shownDefaultPicture());
        const wxSize box = panel.pictureBoxSize();
        // The sizes below hold when the width is the limit. In a box 100 wide, the 40 x 20 picture
        // becomes 100 x 50.
        ASSERT_GT(box.x, box.y);
        EXPECT_EQ(box.x, panel.shownPicture().GetWidth());
        EXPECT_EQ(box.x / 2, panel.shownPicture().GetHeight());
        EXPECT_EQ("Ann", panel.FindWindow(CDlgUserDashboard::IDC_NAME)->GetLabel());
        EXPECT_EQ("ann@b.c", panel.FindWindow(CDlgUserDashboard::IDC_EMAIL)->GetLabel());
        const wxRect where = panel.GetScreenRect();
        // The anchor 700, 120 is the panel's top right corner: it extends to the left of x = 700
        // and down from y = 120.
        EXPECT_EQ(700, where.x + where.width);
        EXPECT_EQ(120, where.y);
    }
    // A PNG goes before the JPEG files.
    picture("57.jpg", 10, 10, *wxRED, wxBITMAP_TYPE_JPEG);
    // Green against the red JPEG files, so the pixel proves which file was loaded, beyond the path
    // reported. PNG is lossless, which allows an exact comparison of the colour.
    picture("57.png", 10, 10, *wxGREEN, wxBITMAP_TYPE_PNG);
    CDlgUserDashboard panel(nullptr, m_client, 700, 120, m_folder);
    EXPECT_EQ(m_folder + "/57.png", panel.picturePath());
    EXPECT_EQ(*wxGREEN, centre(panel.shownPicture()));
}

TEST_F(DlgUserDashboardTest, DefaultPictureByGenderAlsoForAPictureThatDoesNotDecode)
{
    {
        CDlgUserDashboard panel(nullptr, m_client, 700, 120, m_folder);
        EXPECT_EQ(873, panel.shownDefaultPicture());
    }
    // The file is found by its name but cannot be decoded. The gender changes as well, so the
    // expected number moves from 873 to 872 and follows the stored user.
    testenv::writeFile(m_folder + "/57.png", "not a picture");
    UserInfo_S user = stored();
    user.gender = 0;
    store(user);
    CDlgUserDashboard panel(nullptr, m_client, 700, 120, m_folder);
    EXPECT_EQ(872, panel.shownDefaultPicture());
    EXPECT_TRUE(panel.shownPicture().IsOk());
}

TEST_F(DlgUserDashboardTest, LogoutAtTheServiceOrLocallyWhenItCannotBeReached)
{
    for (const bool online : {true, false})
    {
        // The online round has cleared the user id, the token and the login state, so the user is
        // signed in again before the offline round.
        if (!online)
        {
            UserInfo_S user = stored();
            user.uid = 57;
            user.token = L"TOKEN-57";
            store(user);
            m_client.loginState = 1;
            CRegistrySetting::g_SetWebServiceUrl(L"");
        }
        ModalScript script;
        script.drive("", [](wxDialog& d) {
            wxWindow* icon = d.FindWindow(CDlgUserDashboard::IDC_LOGOUT);
            // The log-out icon is worked by a left-button release, so the event is built by hand
            // with the icon as its sender. ProcessWindowEvent() runs the handlers before it
            // returns, and settle() then lets the log-out finish.
            wxMouseEvent event(wxEVT_LEFT_UP);
            event.SetEventObject(icon);
            icon->ProcessWindowEvent(event);
            settle(static_cast<CDlgUserDashboard&>(d));
        });
        CDlgUserDashboard panel(nullptr, m_client, 700, 120, m_folder);
        EXPECT_EQ(wxID_CANCEL, panel.ShowModal());
        EXPECT_EQ(0, m_client.loginState.load()) << online;
        const UserInfo_S user = stored();
        EXPECT_EQ(CString(), user.token) << online;
        // The service's log-out forgets the user id; the local one keeps it.
        EXPECT_EQ(online ? 0 : 57, user.uid);
        // Online, queryProdUpdate is expected ahead of the log-out. Offline, neither request may
        // arrive, which shows that the log-out was done locally.
        const std::vector<std::string> sent =
            online ? std::vector<std::string>{"queryProdUpdate", "logout"} : std::vector<std::string>{};
        EXPECT_EQ(sent, m_service.takeScripts());
    }
}
