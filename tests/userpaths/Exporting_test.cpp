// Exporting: a track package brought in by "Import sessions...", then every format of the export
// wizard and of Tools > "Export tracks..." through their save dialogs. The files are read back
// by independent tools (xmllint with the GPX 1.1 schema, gpsbabel); a name typed without its
// extension whose file exists is asked about, No keeping the file and Yes replacing it; a name
// typed with another format's extension than the filter's is written in the typed format.

#include "DlgRecordList.h"
#include "ExportWizard.h"
#include "ExportWizardFinishDlg.h"
#include "ExportWizardWelcomeDlg.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "RecordListGrid.h"
#include "SessListDb.h"
#include "SessionExport.h"
#include "SportProjMgr.h"
#include "SportUser.h"
#include "WizardSelTrack.h"
#include "WizardSelTrackGridListWnd.h"
#include "WriteFailure.h"

#include "LapTimer/export/BabelReadBack.h"
#include "support/CannotRun.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/TrackPackageFile.h"
#include "support/WriteLock.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserPathFixture.h"

#include <wx/button.h>
#include <wx/radiobut.h>

#include <cerrno>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;
using testenv::acceptFileDialog;
using testenv::pressButton;

constexpr int64_t kStart = 1709650800; // 2024-03-05 15:00:00 UTC

// Two runs round a small loop, one point a second, each at its own places, heights and speeds.
std::vector<testenv::PackageTrack> packageTracks()
{
    std::vector<testenv::PackageTrack> tracks;
    for (int t = 0; t < 2; ++t)
    {
        testenv::PackageTrack track{"Run" + std::to_string(t + 1), {}, ""};
        for (int i = 0; i < 12; ++i)
            track.points.push_back({48.001 + t * 0.0005 + i * 0.0002, 11.002 + i * 0.0003, 500.0 + i,
                                    kStart + t * 3600 + i, 40.0 + i});
        tracks.push_back(track);
    }
    return tracks;
}

// What gpsbabel reads back from the file lies on the package's points, in order.
void expectReadBack(const std::string& format, const std::string& file)
{
    SCOPED_TRACE(file);
    const std::vector<exporttest::BabelRow> rows = exporttest::babelRead(format, file);
    std::vector<testenv::PackagePoint> points;
    for (const testenv::PackageTrack& t : packageTracks())
        points.insert(points.end(), t.points.begin(), t.points.end());
    std::string read;
    for (const exporttest::BabelRow& r : rows)
        read += r.at("Latitude") + "," + r.at("Longitude") + " ";
    SCOPED_TRACE(read);
    ASSERT_EQ(rows.size(), points.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_NEAR(exporttest::babelNumber(rows[i], "Latitude"), points[i].lat, 1e-5) << i;
        EXPECT_NEAR(exporttest::babelNumber(rows[i], "Longitude"), points[i].lon, 1e-5) << i;
    }
}

void expectWellFormed(const std::string& file)
{
    const testenv::ProcessResult r = testenv::runProcess({"xmllint", "--noout", "--nonet", file});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "") << file;
}

void expectGpx11(const std::string& file)
{
    const testenv::ProcessResult r = testenv::runProcess(
        {"xmllint", "--noout", "--nonet", "--schema", std::string(LAPMIRA_FIXTURES_DIR) + "/gpx11-session.xsd", file});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

class ExportingPath : public testenv::UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        startProject();
        ASSERT_TRUE(createFrame());
        m_out = testenv::makeTempDir("exports");
        importPackage();
    }
    // "Import sessions...": the package chosen in the open dialog, the race type confirmed.
    void importPackage()
    {
        const std::string zip = testenv::makeTempDir("stick") + "/runs.lqz";
        testenv::writeTrackPackage(zip, packageTracks(), "Kim", "LT-1");
        importSessionsFile(zip);
        ASSERT_TRUE(testenv::pumpUntil([] { return CSessListDb::getInstance()->countAllSessions() == 2; }))
            << CSessListDb::getInstance()->countAllSessions();
    }

    std::string outFile(const std::string& name) const { return m_out + "/" + name; }

    // File > "Export sessions..." with both sessions of the record list selected: the format page
    // as the user sees it, the session page, then Next, which brings up the dialogs scripted after
    // this step (the save dialog first), and Finish when the export went through.
    void exportFromWizard(testenv::ModalScript& modal, int format, bool expectFinish)
    {
        modal.drive("Welcome to Export Wizard", [format, expectFinish](wxDialog& d) {
            auto& w = static_cast<CExportWizard&>(d);
            CExportWizardWelcomeDlg* welcome = w.welcomePage();
            ASSERT_EQ(w.GetCurrentPage(), welcome);
            wxRadioButton* radio = welcome->radioOf(format);
            ASSERT_NE(radio, nullptr);
            EXPECT_TRUE(radio->IsShownOnScreen()) << format;
            const wxRect client = w.GetClientRect();
            EXPECT_TRUE(client.Contains(wxRect(w.ScreenToClient(radio->GetScreenPosition()), radio->GetSize())))
                << format;
            radio->SetValue(true);
            wxCommandEvent pick(wxEVT_RADIOBUTTON, radio->GetId());
            pick.SetEventObject(radio);
            radio->ProcessWindowEvent(pick);
            ASSERT_TRUE(pressButton(w, wxID_FORWARD));
            ASSERT_EQ(w.GetCurrentPage(), w.sessionPage());
            EXPECT_EQ(w.sessionPage()->m_grid->checkedSessionIds().size(), 2u);
            ASSERT_TRUE(pressButton(w, wxID_FORWARD));
            if (!expectFinish)
                return;
            ASSERT_TRUE(w.IsModal());
            EXPECT_EQ(w.GetCurrentPage(), w.finishPage());
            EXPECT_EQ(w.finishPage()->outcomeText(), wxString(L"The file is exported successfully!"));
            EXPECT_TRUE(pressButton(w, wxID_FORWARD));
        });
    }

    // Both rows of the record list selected, its Export button pressed.
    void selectAllSessionsAndExport()
    {
        auto* records = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
        ASSERT_NE(records, nullptr);
        CRecordListGrid* grid = records->grid();
        ASSERT_TRUE(testenv::pumpUntil([grid] { return grid->GetNumberRows() == 2; })) << grid->GetNumberRows();
        const int column = grid->columnOfType(kColDate);
        ASSERT_TRUE(testenv::clickGridCell(*grid, 0, column));
        ASSERT_TRUE(testenv::clickGridCell(*grid, 1, column, true));
        ASSERT_TRUE(testenv::pumpUntil([grid] { return grid->GetSelectedRows().size() == 2; }))
            << grid->GetSelectedRows().size();
        wxButton* button = records->exportButton();
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    std::string m_out;
};

TEST_F(ExportingPath, TheWizardWritesEveryFormatThroughItsSaveDialog)
{
    struct Case
    {
        int format;
        const char* typed;
        const char* file;
        const char* start;
    } cases[] = {
        {EXPORT_FMT_LQZX, "s", "s.lqzx", "PK"},
        {EXPORT_FMT_VBO, "s", "s.vbo", "File created on "},
        {EXPORT_FMT_GPX, "s", "s.gpx", "<?xml"},
        {EXPORT_FMT_KML, "s.kml", "s.kml", "<?xml"},
        {EXPORT_FMT_NMEA, "s", "s.nmea", "$GP"},
        {EXPORT_FMT_CSV, "s", "s.csv", "INDEX,TRACK ID"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        testenv::ModalScript modal;
        exportFromWizard(modal, c.format, true);
        const std::string typed = outFile(c.typed);
        modal.interact("", [typed](wxDialog& d) { acceptFileDialog(d, wxString::FromUTF8(typed)); });
        selectAllSessionsAndExport();
        EXPECT_EQ(modal.pending(), 0u);
        EXPECT_EQ(testenv::readAll(outFile(c.file)).rfind(c.start, 0), 0u);
    }
    expectGpx11(outFile("s.gpx"));
    expectReadBack("gpx", outFile("s.gpx"));
    expectWellFormed(outFile("s.kml"));
    expectReadBack("kml", outFile("s.kml"));
    expectReadBack("nmea", outFile("s.nmea"));
}

TEST_F(ExportingPath, ToolsExportTracksWritesEveryFormatOfItsFilter)
{
    ASSERT_TRUE(commandEnabled(kCmdExportTracks));
    const char* const extensions[] = {"gpx", "kml", "nmea", "txt", "pcx5", "csv", "csv", "htm"};
    for (int filter = 0; filter < 8; ++filter)
    {
        SCOPED_TRACE(filter);
        // The name typed without its extension: the filter's is added.
        const std::string typed = outFile("t" + std::to_string(filter));
        {
            testenv::ModalScript modal;
            modal.interact("", [typed, filter](wxDialog& d) { acceptFileDialog(d, wxString::FromUTF8(typed), filter); });
            sendCommand(kCmdExportTracks);
            EXPECT_EQ(modal.pending(), 0u);
            EXPECT_TRUE(modal.messages().empty());
        }
        const std::string file = typed + "." + extensions[filter];
        EXPECT_FALSE(testenv::readAll(file).empty()) << file;
        EXPECT_FALSE(fs::exists(typed));
    }
    expectGpx11(outFile("t0.gpx"));
    expectReadBack("gpx", outFile("t0.gpx"));
    expectWellFormed(outFile("t1.kml"));
    expectReadBack("kml", outFile("t1.kml"));
    expectReadBack("nmea", outFile("t2.nmea"));
    // The map page is UTF-16 with its mark.
    EXPECT_EQ(testenv::readAll(outFile("t7.htm")).rfind("\xFF\xFE", 0), 0u);
}

TEST_F(ExportingPath, ToolsExportTracksWritesTheFormatOfATypedExtensionWhateverTheFilter)
{
    // The chooser's filter names one format, the name typed carries another's extension: the
    // file is written in the typed one, under the name as typed.
    struct Case
    {
        int filter;
        const char* typed;
    } cases[] = {
        {0, "x.kml"},  // filter GPX
        {1, "y.GPX"},  // filter KML, the extension in capitals
        {0, "z.nmea"}, // filter GPX
        {1, "w.csv"},  // filter KML
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const std::string typed = outFile(c.typed);
        testenv::ModalScript modal;
        modal.interact("", [typed, filter = c.filter](wxDialog& d) {
            acceptFileDialog(d, wxString::FromUTF8(typed), filter);
        });
        sendCommand(kCmdExportTracks);
        EXPECT_EQ(modal.pending(), 0u);
        EXPECT_TRUE(modal.messages().empty());
        for (const char* other : {".gpx", ".kml"})
            EXPECT_FALSE(fs::exists(typed + other)) << "the filter's extension added to the typed one";
    }
    expectWellFormed(outFile("x.kml"));
    EXPECT_NE(testenv::readAll(outFile("x.kml")).find("<kml"), std::string::npos);
    expectReadBack("kml", outFile("x.kml"));
    expectGpx11(outFile("y.GPX"));
    expectReadBack("gpx", outFile("y.GPX"));
    expectReadBack("nmea", outFile("z.nmea"));
    EXPECT_EQ(testenv::readAll(outFile("w.csv")).rfind("INDEX,TRACK ID,", 0), 0u);
}

// Tools > "Export tracks..." over last year's file in a folder that can no longer be written: the
// user agrees to replace it, hears which file and the system's cause, and last year's file stays.
TEST_F(ExportingPath, ToolsExportTracksWhereTheFileCannotBeWrittenSaysWhyAndKeepsTheOldFile)
{
    const std::string folder = outFile("last year");
    fs::create_directories(folder);
    const std::string target = folder + "/trip.gpx";
    testenv::writeFile(target, "last year's trip");
    if (!testenv::lockFolder(folder, true))
        LAPMIRA_CANNOT_RUN("this file system cannot keep a folder from being written");
    CString expected;
    expected.Format(plat::runtimeFormat(langString(2495).GetString()), plat::utf8ToWide(target).c_str(),
                    writeFailureReason(EACCES).GetString());
    {
        testenv::ModalScript modal;
        modal.interact("", [target](wxDialog& d) { acceptFileDialog(d, wxString::FromUTF8(target), 0); });
        modal.answer("trip.gpx", wxID_YES);
        modal.answer(wxString(expected.str()), wxID_OK);
        sendCommand(kCmdExportTracks);
        EXPECT_EQ(modal.pending(), 0u);
    }
    testenv::lockFolder(folder, false);
    EXPECT_EQ(testenv::readAll(target), "last year's trip");
    EXPECT_EQ(testenv::namesIn(folder), std::vector<std::string>{"trip.gpx"});
}

TEST_F(ExportingPath, AnExistingFileIsAskedAboutBeforeItIsReplaced)
{
    // The user types "trip"; "trip.gpx" exists. No keeps it and shows the save dialog again
    // (cancelled then); Yes replaces it. The same in the wizard and in Tools > "Export tracks...".
    const std::string typed = outFile("trip");
    const std::string existing = typed + ".gpx";
    const auto typeName = [typed](wxDialog& d) { acceptFileDialog(d, wxString::FromUTF8(typed), 0); };
    const std::function<void(testenv::ModalScript&, bool)> roads[] = {
        [&](testenv::ModalScript& modal, bool finish) {
            exportFromWizard(modal, EXPORT_FMT_GPX, finish);
            modal.interact("", typeName);
        },
        [&](testenv::ModalScript& modal, bool) { modal.interact("", typeName); },
    };
    const std::function<void()> send[] = {[this] { selectAllSessionsAndExport(); },
                                          [this] { sendCommand(kCmdExportTracks); }};
    for (int road = 0; road < 2; ++road)
    {
        SCOPED_TRACE(road == 0 ? "wizard" : "tools");
        testenv::writeFile(existing, "keep");
        {
            testenv::ModalScript modal;
            roads[road](modal, false);
            modal.answer("trip.gpx", wxID_NO);
            modal.answer("", wxID_CANCEL);
            send[road]();
            EXPECT_EQ(modal.pending(), 0u);
        }
        EXPECT_EQ(testenv::readAll(existing), "keep");
        {
            testenv::ModalScript modal;
            roads[road](modal, true);
            modal.answer("trip.gpx", wxID_YES);
            send[road]();
            EXPECT_EQ(modal.pending(), 0u);
        }
        EXPECT_NE(testenv::readAll(existing).find("<gpx"), std::string::npos);
        EXPECT_FALSE(fs::exists(typed));
        expectReadBack("gpx", existing);
    }
}
} // namespace
