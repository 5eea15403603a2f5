// "Set reference coordinate..." in the real frame: the dialog stays open on refused input,
// clears a placeholder when its field gets the focus, stores the point once, and the frame then
// reloads the beacon page and the chart panel.

#include "DlgInputRefCoordinate.h"

#include "FrameCommandTable.h"
#include "MainFrame.h"
#include "RefBeaconDb.h"
#include "SessListDb.h"
#include "TrackDialogServices.h"

#include "LapTimer/tracks/ui/BeaconFrameFixture.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

namespace
{
class RefCoordinateCommandTest : public testenv::BeaconFrameFixture
{
protected:
    void SetUp() override
    {
        BeaconFrameFixture::SetUp();
        // The base SetUp runs first; the singleton store is then pointed at the fixture's
        // m_dataFolder, so rows() and the box query below read from there.
        CRefBeaconDb::getInstance()->reRoot(CString(plat::utf8ToWide(m_dataFolder)));
    }
    // ProcessWindowEvent handles the menu event before it returns, so a modal dialog opened by the
    // command has already closed by then. Any script for that dialog has to be prepared before
    // this call.
    void sendCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, frameMenuItemId(id));
        event.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(event);
    }
    // Raises the focus event by hand, because that is what makes a field drop its placeholder.
    // AppendText then adds to whatever is left, so a placeholder that was not cleared would stay
    // in front of the typed digits and show up in the value.
    static void type(CDlgInputRefCoordinate& dlg, int id, const wxString& text)
    {
        wxFocusEvent focus(wxEVT_SET_FOCUS, id);
        focus.SetEventObject(dlg.field(id));
        dlg.field(id)->ProcessWindowEvent(focus);
        dlg.field(id)->AppendText(text);
    }
    // Counts every stored beacon. The box is given as top latitude, left longitude, bottom
    // latitude, right longitude, and reaches 0.1 degree past the globe so that points on its edge
    // count too.
    int rows()
    {
        const double box[4] = {90.1, -180.1, -90.1, 180.1};
        return CRefBeaconDb::getInstance()->countBeaconsInBox(box);
    }
};

TEST_F(RefCoordinateCommandTest, RefusedInputKeepsTheDialogAndAStoredPointReloadsTheViews)
{
    ASSERT_TRUE(createFrame());
    SessList_S s;
    s.raceType = 0;
    s.dragType = -1;
    s.nHz = 10;
    CSessListDb::getInstance()->setCurSession(CSessListDb::getInstance()->insertSession(s));
    installTrackDialogServices(m_program);
    std::vector<std::string> reloads;
    // Both recorders are assigned after the services are installed, so an install that fills the
    // same members cannot replace them.
    m_program.trackCommands.refreshBeaconPage = [&](frameDialogHost_V&) { reloads.push_back("beacon page"); };
    m_program.trackCommands.reloadChartSession = [&](frameDialogHost_V&) { reloads.push_back("charts"); };
    {
        testenv::ModalScript script;
        script.drive(lang(741), [&](wxDialog& shown) {
            // The cast is unchecked and relies on the title lang(741) belonging to this dialog
            // class.
            auto& dlg = static_cast<CDlgInputRefCoordinate&>(shown);
            EXPECT_FALSE(dlg.field(CDlgInputRefCoordinate::IDC_LAT_DEG)->IsEnabled());
            dlg.field(CDlgInputRefCoordinate::IDC_DEC_LAT)->ChangeValue("0");
            dlg.field(CDlgInputRefCoordinate::IDC_DEC_LON)->ChangeValue("0");
            testenv::pressButton(dlg, wxID_OK);
            EXPECT_TRUE(dlg.IsModal()) << "0/0 is refused";

            dlg.selectDecimal(false);
            EXPECT_FALSE(dlg.field(CDlgInputRefCoordinate::IDC_DEC_LAT)->IsEnabled());
            type(dlg, CDlgInputRefCoordinate::IDC_LAT_DEG, "-23");
            type(dlg, CDlgInputRefCoordinate::IDC_LAT_MIN, "30");
            EXPECT_EQ(dlg.field(CDlgInputRefCoordinate::IDC_LAT_MIN)->GetValue(), "30");
            EXPECT_EQ(dlg.field(CDlgInputRefCoordinate::IDC_LAT_SEC)->GetValue(), lang(369));
            type(dlg, CDlgInputRefCoordinate::IDC_LON_DEG, "25");
            // The other placeholders stay and read as 0.
            testenv::pressButton(dlg, wxID_OK);
            EXPECT_FALSE(dlg.IsModal());
        });
        sendCommand(kCmdSetRefCoordinate);
        EXPECT_EQ(script.pending(), 0u);
    }
    // Comparing the whole vector checks the order as well as the count: one reload each, beacon
    // page first.
    EXPECT_EQ(reloads, (std::vector<std::string>{"beacon page", "charts"}));
    const double box[4] = {-23, 24.9, -24, 25.1};
    RefBeaconEntry_S row;
    ASSERT_EQ(CRefBeaconDb::getInstance()->queryBeaconsInBox(box, &row, 1), 1);
    // The minutes take the sign of the degrees: -23 and 30 give -(23 + 30/60) = -23.5. A plain sum
    // would give -22.5, outside the box above. Both expected values are exact in binary, so
    // EXPECT_EQ is enough.
    EXPECT_EQ(row.beacon.lat, -23.5);
    EXPECT_EQ(row.beacon.lon, 25);
    EXPECT_EQ(row.beacon.type, 6);

    // Cancel changes nothing and reloads nothing.
    reloads.clear();
    {
        testenv::ModalScript script;
        script.answer(lang(741), wxID_CANCEL);
        sendCommand(kCmdSetRefCoordinate);
    }
    EXPECT_TRUE(reloads.empty());
    // Still the one row from the first run, counted over the whole globe, so neither the refused
    // 0/0 nor Cancel stored a point.
    EXPECT_EQ(rows(), 1);
}
} // namespace
