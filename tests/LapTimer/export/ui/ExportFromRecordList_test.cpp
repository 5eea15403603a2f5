// The export wizard as the user meets it: the record list's Export button in the real main frame,
// the format page, the session page, the KML lap choice and the question before a file is
// replaced, each answered by the modal script (the save dialog's name by the wizard's chooser,
// which the test sets); GPX and KML read back by independent tools.

#include "DlgRecordList.h"
#include "ExportWizard.h"
#include "ExportWizardFinishDlg.h"
#include "ExportWizardWelcomeDlg.h"
#include "RecordListGrid.h"
#include "SelectIgnoreDlg.h"
#include "SessAnaInfo.h"
#include "SessionExport.h"
#include "WizardSelTrack.h"

#include "../BabelReadBack.h"
#include "../ExportFixture.h"
#include "support/Files.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <wx/button.h>
#include <wx/radiobut.h>

#include <memory>

using exporttest::lapRow;
using exporttest::point;
using testenv::pressButton;

namespace
{
constexpr int32_t kStart = 1709681400; // 2024-03-05 23:30:00 UTC

class ExportFromRecordListTest : public testenv::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        m_out = testenv::makeTempDir("out");
        // Two sessions of one group, each with points at distinct places, times and speeds.
        for (int s = 0; s < 2; ++s)
        {
            std::vector<WayPoint_S> points;
            for (int i = 0; i < 4; ++i)
                points.push_back(point(i + 1, kStart + s * 100 + i, 250 * i + 5, 24.5 + s * 0.01 + i * 0.001,
                                       121.25 - i * 0.002, 10 + i, 90, 36 + 7.2 * i));
            SessList_S row;
            row.raceType = RACE_ENDURANCE;
            row.driver = L"Ann";
            row.startTime = kStart + s * 100;
            row.laps = 2;
            const int id = CSessListDb::getInstance()->insertSession(row);
            CSessDb db(id, CString());
            EXPECT_TRUE(db.insertWayPoints(points.data(), static_cast<int>(points.size())));
            CSessAnaDb ana(id, 0);
            EXPECT_TRUE(ana.insertLap(lapRow(1, 1, 2, 60.0, 0.5), 0));
            EXPECT_TRUE(ana.insertLap(lapRow(2, 3, 4, 61.0, 0.5), 0));
            // Analysed by the current lap engine: selecting the session keeps these laps.
            EXPECT_TRUE(ana.writeInfo(SessAnaInfo_S{}));
            m_points.insert(m_points.end(), points.begin(), points.end());
        }
        ASSERT_TRUE(createFrame());
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        CSessListDb::getInstance()->setCurSession(0);
    }

    std::string outFile(const std::string& name) const { return m_out + "/" + name; }

    // Selects every row of the record list and presses its Export button.
    void pressExport()
    {
        auto* records = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
        ASSERT_NE(records, nullptr);
        CRecordListGrid* grid = records->grid();
        ASSERT_EQ(grid->GetNumberRows(), 2);
        grid->SelectRow(0);
        grid->SelectRow(1, true);
        wxButton* button = records->exportButton();
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    // The wizard's own steps: the format page first, as the user sees it, then the session page,
    // then Next (which brings up the dialogs scripted after this step) and Finish. The save
    // dialog answers with the names in `typed` in turn (a path, with or without its extension),
    // then with a cancel.
    static void walkWizard(testenv::ModalScript& modal, int format, std::vector<std::string> typed,
                           bool expectFinish = true)
    {
        modal.drive("Welcome to Export Wizard", [format, typed, expectFinish](wxDialog& d) {
            auto& w = static_cast<CExportWizard&>(d);
            CExportWizardWelcomeDlg* welcome = w.welcomePage();
            ASSERT_EQ(w.GetCurrentPage(), welcome);
            // Every choice is on screen inside the wizard's window, not squeezed away.
            const wxRect client = w.GetClientRect();
            for (int f : {EXPORT_FMT_LQZX, EXPORT_FMT_VBO, EXPORT_FMT_GPX, EXPORT_FMT_KML, EXPORT_FMT_NMEA,
                          EXPORT_FMT_CSV})
            {
                wxRadioButton* r = welcome->radioOf(f);
                ASSERT_NE(r, nullptr);
                EXPECT_TRUE(r->IsShownOnScreen()) << f;
                const wxRect rect(w.ScreenToClient(r->GetScreenPosition()), r->GetSize());
                EXPECT_TRUE(client.Contains(rect)) << f;
                EXPECT_FALSE(r->GetLabel().empty()) << f;
            }
            wxRadioButton* radio = welcome->radioOf(format);
            radio->SetValue(true);
            wxCommandEvent pick(wxEVT_RADIOBUTTON, radio->GetId());
            pick.SetEventObject(radio);
            radio->ProcessWindowEvent(pick);
            EXPECT_EQ(welcome->m_nFormat, format);

            ASSERT_TRUE(pressButton(w, wxID_FORWARD));
            ASSERT_EQ(w.GetCurrentPage(), w.sessionPage());
            EXPECT_TRUE(w.sessionPage()->m_grid->IsShownOnScreen());
            EXPECT_EQ(w.sessionPage()->m_grid->checkedSessionIds().size(), 2u);
            auto next = std::make_shared<size_t>(0);
            w.m_fnChooseSavePath = [typed, next](wxWindow*, const wxString&, const wxString&) {
                return *next < typed.size() ? wxString::FromUTF8(typed[(*next)++]) : wxString();
            };
            ASSERT_TRUE(pressButton(w, wxID_FORWARD));
            if (!expectFinish)
                return;
            ASSERT_TRUE(w.IsModal());
            EXPECT_EQ(w.GetCurrentPage(), w.finishPage());
            EXPECT_EQ(w.finishPage()->outcomeText(), wxString(L"The file is exported successfully!"));
            EXPECT_TRUE(pressButton(w, wxID_FORWARD));
        });
    }

    std::string m_out;
    std::vector<WayPoint_S> m_points;
};

TEST_F(ExportFromRecordListTest, EveryFormatFromTheExportButtonThroughTheFormatPage)
{
    struct Case
    {
        int format;
        const char* file;
        const char* start;
    } cases[] = {
        {EXPORT_FMT_LQZX, "s.lqzx", "PK"},
        {EXPORT_FMT_VBO, "s.vbo", "File created on "},
        {EXPORT_FMT_GPX, "s.gpx", "<?xml"},
        {EXPORT_FMT_KML, "s.kml", "<?xml"},
        {EXPORT_FMT_NMEA, "s.nmea", "$GPGGA,"},
        {EXPORT_FMT_CSV, "s.csv", "INDEX,TRACK ID"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        testenv::ModalScript modal;
        walkWizard(modal, c.format, {outFile(c.file)});
        if (c.format == EXPORT_FMT_KML)
        {
            // The lap choice, once per session with laps: every lap ticked.
            for (int s = 0; s < 2; ++s)
                modal.drive("Lapmira", [](wxDialog& d) {
                    auto& dlg = static_cast<CSelectIgnoreDlg&>(d);
                    for (int r = 0; r < dlg.grid()->GetNumberRows(); ++r)
                        if (!dlg.grid()->isChecked(r))
                            dlg.grid()->toggleRow(r);
                    EXPECT_TRUE(pressButton(d, wxID_OK));
                });
        }
        pressExport();
        EXPECT_EQ(modal.pending(), 0u);
        EXPECT_EQ(testenv::readAll(outFile(c.file)).rfind(c.start, 0), 0u);
    }
    // Read back by independent tools: every point of both sessions, the GPX with its times and
    // speeds, the KML (which carries no times) at the same places.
    exporttest::expectGpxReadsBack(outFile("s.gpx"), m_points);
    exporttest::expectBabelPoints(exporttest::babelRead("kml", outFile("s.kml")), m_points, false);
}

TEST_F(ExportFromRecordListTest, ANameTypedWithoutItsExtensionAsksBeforeReplacingTheFile)
{
    // The user types "name"; "name.gpx" exists. No keeps it and goes back to the save dialog
    // (cancelled then); Yes replaces it.
    testenv::writeFile(outFile("name.gpx"), "keep");
    {
        testenv::ModalScript modal;
        walkWizard(modal, EXPORT_FMT_GPX, {outFile("name")}, false);
        modal.answer("name.gpx", wxID_NO);
        pressExport();
        EXPECT_EQ(modal.pending(), 0u);
    }
    EXPECT_EQ(testenv::readAll(outFile("name.gpx")), "keep");
    {
        testenv::ModalScript modal;
        walkWizard(modal, EXPORT_FMT_GPX, {outFile("name")});
        modal.answer("name.gpx", wxID_YES);
        pressExport();
        EXPECT_EQ(modal.pending(), 0u);
    }
    EXPECT_EQ(testenv::readAll(outFile("name.gpx")).rfind("<?xml", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(outFile("name")));
}
} // namespace
