// The export wizard under Xvfb over a real session list and point stores: the save path, the
// messages and the KML lap choice are answered by the test.

#include "ExportWizard.h"
#include "ExportWizardFinishDlg.h"
#include "ExportWizardWelcomeDlg.h"
#include "SessionExport.h"
#include "WizardSelTrack.h"
#include "hxlLib.h"

#include "../ExportFixture.h"
#include "support/ui/ModalScript.h"

#include <wx/radiobut.h>

using namespace exporttest;
using testenv::pressButton;

namespace
{
// 2024-03-05 23:30:00 UTC, which is why the NMEA file is expected to begin with the time
// 233000.000.
constexpr int32_t kStart = 1709681400;

// A complete row whose texts differ per column, so that a grid cell taken from the wrong field is
// noticed. The drag type is of use only to drag races and stays -1 otherwise.
SessList_S sessionRow(int raceType, const wchar_t* name, int dragType = -1)
{
    SessList_S s;
    s.raceType = raceType;
    s.dragType = dragType;
    s.sName = name;
    s.startTime = kStart;
    s.driver = L"Ann";
    s.userName = L"ann01";
    s.laps = 2;
    s.bestLapNo = 1;
    s.strBestLapTime = L"01:00.000";
    s.strTotalTime = L"0:02:01";
    s.desc = L"dry";
    return s;
}

// Two sessions of one group in the real store, of which only the first is selected. makeWizard
// replaces the save path, message and lap questions by callbacks that record what was asked and
// answer from the fixture's fields; runThrough drives the pages while run() blocks.
class ExportWizardTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        std::vector<WayPoint_S> points;
        // Four points one second apart on one meridian, each 0.001 degrees further north, from
        // 24.500 to 24.503. A lap can thus be recognised in a file by its latitudes.
        for (int i = 0; i < 4; ++i)
            points.push_back(point(i + 1, kStart + i, 0, 24.5 + i * 0.001, 121.25, 10, 0, 36));
        m_id = addSession(sessionRow(RACE_SPRINT, L"Ring"), points);
        // Each lap names its first and last point: lap 1 has points 1 and 2, lap 2 has points 3
        // and 4. The length is in kilometres, as 0.5 is later listed as 500.00 metres.
        addLaps(m_id, {lapRow(1, 1, 2, 60.0, 0.5), lapRow(2, 3, 4, 61.0, 0.5)});
        // This session has the same points but no laps until a test adds them.
        m_other = addSession(sessionRow(RACE_ENDURANCE, L"Hill"), points);
        // The session page lists the group of the current session, so this choice decides which
        // rows the grid shows.
        CSessListDb::getInstance()->setCurSession(m_id);
        m_selected = ids({m_id});
    }

    // A wizard over the selected sessions whose questions the test answers.
    std::unique_ptr<CExportWizard> makeWizard(const std::string& target)
    {
        // The wizard gets a pointer to m_selected. A test may replace its contents before the
        // wizard runs, but the vector has to outlive the wizard.
        auto w = std::make_unique<CExportWizard>(nullptr, 374);
        w->setExportData(&m_selected);
        w->m_fnChooseSavePath = [this, target](wxWindow*, const wxString& filter, const wxString& ext) {
            // The filter and the extension are kept as one string with a slash between them, so
            // one comparison covers both.
            m_filters.push_back(filter + L"/" + ext);
            return target.empty() ? wxString() : wxString(target);
        };
        w->m_fnShowMessage = [this](wxWindow*, const wxString& text) { m_messages.push_back(text); };
        // Plays the lap dialog. Each line is ticked or not by its index in the whole list, which
        // may hold laps of earlier sessions too, and a false answer stands for Cancel.
        w->m_fnChooseLaps = [this](wxWindow*, const std::vector<wxString>& lines, std::vector<bool>& states) {
            m_lapLines.push_back(lines);
            for (size_t i = 0; i < states.size(); ++i)
                states[i] = m_tickLap(i);
            return m_lapAnswer;
        };
        return w;
    }

    // Setting a radio button from code sends no event in wxWidgets, so the event is delivered by
    // hand. A failed assertion in here leaves only this function, and the caller's step goes on.
    static void chooseFormat(CExportWizard& w, int format)
    {
        wxRadioButton* radio = w.welcomePage()->radioOf(format);
        ASSERT_NE(radio, nullptr);
        radio->SetValue(true);
        wxCommandEvent ev(wxEVT_RADIOBUTTON, radio->GetId());
        ev.SetEventObject(radio);
        radio->ProcessWindowEvent(ev);
    }

    // Format, Next, (the session page as it comes), Next: the export runs.
    bool runThrough(CExportWizard& w, int format, const std::function<void(CExportWizard&)>& onSessions = {},
                    bool finish = true)
    {
        // The step must be known to the script before run() opens the dialog, since run() returns
        // only once the wizard has ended.
        testenv::ModalScript modal;
        modal.drive("", [&](wxDialog& d) {
            auto& x = static_cast<CExportWizard&>(d);
            chooseFormat(x, format);
            ASSERT_TRUE(pressButton(x, wxID_FORWARD));
            ASSERT_EQ(x.GetCurrentPage(), x.sessionPage());
            EXPECT_FALSE(x.FindWindow(wxID_BACKWARD)->IsEnabled());
            EXPECT_EQ(x.FindWindow(wxID_FORWARD)->GetLabel(), wxString(L"Next(&N)"));
            if (onSessions)
                onSessions(x);
            // The save path, the lap choice, the writing and any message all take place during
            // this press.
            ASSERT_TRUE(pressButton(x, wxID_FORWARD));
            // A caller that expects the wizard to close itself passes false for finish. Otherwise
            // the last page is checked and Finish pressed, provided the wizard is still open.
            if (finish && x.IsModal())
            {
                EXPECT_EQ(x.GetCurrentPage(), x.finishPage());
                EXPECT_FALSE(x.finishPage()->viewCheckBox()->IsShown());
                EXPECT_EQ(x.FindWindow(wxID_FORWARD)->GetLabel(), wxString(L"Finish"));
                EXPECT_TRUE(pressButton(x, wxID_FORWARD));
            }
        });
        return w.run();
    }

    int m_id = 0;
    int m_other = 0;
    std::vector<CString> m_selected;
    std::vector<wxString> m_filters;
    std::vector<wxString> m_messages;
    std::vector<std::vector<wxString>> m_lapLines;
    // By default every lap is ticked and the choice is confirmed, so tests that don't care about
    // laps get them all.
    std::function<bool(size_t)> m_tickLap = [](size_t) { return true; };
    bool m_lapAnswer = true;
};

// Runs a fresh wizard per format over the same session and checks the save dialog's filter, the
// success text and how the file begins.
TEST_F(ExportWizardTest, EveryFormatWritesItsFileFromTheStores)
{
    struct Case
    {
        int format;
        const char* file;
        const char* start;
        const char* filter;
    } cases[] = {
        {EXPORT_FMT_LQZX, "s.lqzx", "PK", "LQZX File(*.lqzx)|*.lqzx/lqzx"},
        {EXPORT_FMT_VBO, "s.vbo", "File created on 05/03/2024 @ 14:07\n", "VBO File(*.vbo)|*.vbo/vbo"},
        {EXPORT_FMT_GPX, "s.gpx", "<?xml", "GPX File(*.gpx)|*.gpx/gpx"},
        {EXPORT_FMT_KML, "s.kml", "<?xml", "KML File(*.kml)|*.kml/kml"},
        {EXPORT_FMT_NMEA, "s.nmea", "$GPGGA,233000.000,2430.0000,N,", "NMEA0183 File(*.nmea)|*.nmea/nmea"},
        {EXPORT_FMT_CSV, "s.csv", "INDEX,TRACK ID", "Excel File(*.csv)|*.csv/csv"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        m_filters.clear();
        auto w = makeWizard(outFile(c.file));
        EXPECT_TRUE(runThrough(*w, c.format));
        EXPECT_TRUE(w->lastResult().written()) << w->lastResult().error.str().size();
        EXPECT_EQ(w->finishPage()->outcomeText(), wxString(L"The file is exported successfully!"));
        // Searching backwards from position 0 can match only at the very start, so this is a plain
        // "begins with" check.
        EXPECT_EQ(testenv::readAll(outFile(c.file)).rfind(c.start, 0), 0u);
        // The filters are cleared for each format, so exactly one entry means the save path was
        // asked for once.
        ASSERT_EQ(m_filters.size(), 1u);
        EXPECT_EQ(m_filters[0], wxString(c.filter));
    }
    EXPECT_TRUE(m_messages.empty());
    // The KML holds the two chosen laps of the session.
    const std::string kml = testenv::readAll(outFile("s.kml"));
    EXPECT_NE(kml.find("<name>Lap 2</name>"), std::string::npos);
    // The lap lists are not cleared between formats. One entry after all six exports shows that
    // only KML asks for laps, and asks once for one session.
    ASSERT_EQ(m_lapLines.size(), 1u);
    // A line holds the session's position and the lap, then the time in seconds and the length in
    // metres: 60.0 s and 0.5 km become 60.000000 and 500.00.
    EXPECT_EQ(m_lapLines[0],
              (std::vector<wxString>{L"T1 - Lap 01,60.000000,500.00", L"T1 - Lap 02,61.000000,500.00"}));
}

// The boxes on the session page depend on the format. KML offers the way points and hides the
// racer's name; the package offers name and note, both ticked on arrival, and hides the way
// points.
TEST_F(ExportWizardTest, PackageOptionsAndKmlWayPointsComeFromThePageBoxes)
{
    auto w = makeWizard(outFile("s.kml"));
    EXPECT_TRUE(runThrough(*w, EXPORT_FMT_KML, [](CExportWizard& x) {
        CWizardSelTrack* page = x.sessionPage();
        EXPECT_TRUE(page->createWaypointsBox()->IsShown());
        EXPECT_FALSE(page->racerNameBox()->IsShown());
        page->createWaypointsBox()->SetValue(true);
    }));
    // The style reference is taken as proof that the ticked box reached the writer.
    EXPECT_NE(testenv::readAll(outFile("s.kml")).find("<styleUrl>#wpIcon</styleUrl>"), std::string::npos);

    auto p = makeWizard(outFile("s.lqzx"));
    EXPECT_TRUE(runThrough(*p, EXPORT_FMT_LQZX, [](CExportWizard& x) {
        CWizardSelTrack* page = x.sessionPage();
        EXPECT_TRUE(page->racerNameBox()->IsShown() && page->racerNameBox()->GetValue());
        EXPECT_TRUE(page->noteBox()->IsShown() && page->noteBox()->GetValue());
        EXPECT_FALSE(page->createWaypointsBox()->IsShown());
    }));
    EXPECT_TRUE(p->lastResult().written());
}

TEST_F(ExportWizardTest, KmlLapChoiceGrowsPerSessionAndKeepsEarlierTicks)
{
    // The second session gets a single lap over all four of its points, 1.25 km long, which is
    // listed as 1250.00.
    addLaps(m_other, {lapRow(1, 1, 4, 59.0, 1.25)});
    m_selected = ids({m_id, m_other});
    // Only index 1 is ticked, in both questions. The first list has two lines and gives no, yes;
    // the second has three and gives no, yes, no. Index 1 is lap 2 of the first session both
    // times.
    m_tickLap = [](size_t i) { return i == 1; };
    auto w = makeWizard(outFile("s.kml"));
    EXPECT_TRUE(runThrough(*w, EXPORT_FMT_KML));
    ASSERT_EQ(m_lapLines.size(), 2u);
    EXPECT_EQ(m_lapLines[0].size(), 2u);
    ASSERT_EQ(m_lapLines[1].size(), 3u);
    EXPECT_EQ(m_lapLines[1][2], wxString(L"T2 - Lap 01,59.000000,1250.00"));
    // Only the second line (session 1, lap 2) was ticked: one lap of two points.
    const std::string kml = testenv::readAll(outFile("s.kml"));
    // Lap 2 covers points 3 and 4, at 24.5 + 0.002 and 24.5 + 0.003 degrees. The longitude comes
    // first in KML. The closing tag directly after them shows that no further point follows.
    EXPECT_NE(kml.find("121.250000,24.502000,10.000000 121.250000,24.503000,10.000000 </coordinates>"),
              std::string::npos)
        << kml;
    // With one lap chosen no placemark is called "Lap 2", although it was the session's second
    // lap: the name doesn't carry over the number from the session.
    EXPECT_EQ(kml.find("<name>Lap 2</name>"), std::string::npos);
}

TEST_F(ExportWizardTest, CancelAtEveryStepWritesNothing)
{
    // Each row stops the export at another question. Only the session page without a tick gives a
    // message; a cancelled dialog or a lap choice without a tick ends the wizard silently.
    struct Case
    {
        const char* what;
        int format;
        std::string target;
        bool untickAll;
        bool lapAnswer;
        bool tickNoLap;
        bool message;
    } cases[] = {
        {"save dialog cancelled", EXPORT_FMT_GPX, "", false, true, false, false},
        {"no session ticked", EXPORT_FMT_GPX, outFile("s.gpx"), true, true, false, true},
        {"lap choice cancelled", EXPORT_FMT_KML, outFile("s.kml"), false, false, false, false},
        {"no lap ticked", EXPORT_FMT_KML, outFile("s.kml"), false, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        m_lapAnswer = c.lapAnswer;
        // The row is captured by reference, which holds because the array lives until the end of
        // the test.
        m_tickLap = [&c](size_t) { return !c.tickNoLap; };
        auto w = makeWizard(c.target);
        const bool untick = c.untickAll;
        EXPECT_FALSE(runThrough(
            *w, c.format,
            [untick](CExportWizard& x) {
                // Only the first session is preselected, and it stands in row 0, so one click
                // leaves nothing ticked.
                if (untick)
                    x.sessionPage()->m_grid->clickRowCheck(0);
            },
            false));
        EXPECT_EQ(m_messages.size(), c.message ? 1u : 0u);
        if (c.message)
        {
            EXPECT_EQ(m_messages[0], wxString(L"Please check the track(s) you want to export."));
        }
    }
    // The user's own Cancel, on the first page and on the session page.
    for (int presses = 0; presses < 2; ++presses)
    {
        // With no press of Next, Cancel comes on the format page; with one press, on the session
        // page. The target is a valid path both times, so only the cancel can keep the file from
        // being written.
        auto w = makeWizard(outFile("s.gpx"));
        testenv::ModalScript modal;
        modal.drive("", [presses](wxDialog& d) {
            auto& x = static_cast<CExportWizard&>(d);
            chooseFormat(x, EXPORT_FMT_GPX);
            for (int i = 0; i < presses; ++i)
                pressButton(x, wxID_FORWARD);
            EXPECT_TRUE(pressButton(x, wxID_CANCEL));
        });
        EXPECT_FALSE(w->run());
    }
    // Checked once at the end, so it covers every case above.
    EXPECT_TRUE(outFiles().empty());
}

// The target's folder doesn't exist, so the writer fails after all questions have been answered.
// run() still returns true, as the wizard does reach its last page; the failure shows in the
// status and in the text.
TEST_F(ExportWizardTest, AWriterErrorIsShownInsteadOfSuccess)
{
    auto w = makeWizard(outFile("missing/s.csv"));
    EXPECT_TRUE(runThrough(*w, EXPORT_FMT_CSV));
    EXPECT_EQ(w->lastResult().status, EXPORT_FAILED);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].StartsWith(L"Failed to export track(s)!\n"));
    // The user must be able to see which file could not be written.
    EXPECT_NE(m_messages[0].Find(L"missing/s.csv"), wxNOT_FOUND);
    EXPECT_EQ(w->finishPage()->outcomeText(), m_messages[0]);
    EXPECT_TRUE(outFiles().empty());
}

TEST_F(ExportWizardTest, SingleSelectKeepsOneTickAndTheHeaderTicksAll)
{
    // A session without points is still listed and can be ticked. The rows are then the first
    // session, the second and this one, with the middle one not preselected.
    const int third = addSession(sessionRow(RACE_QUALIFY, L"Bay"), {});
    m_selected = ids({m_id, third});
    auto w = makeWizard(outFile("s.vbo"));
    CWizardSelTrackGridListWnd* grid = w->sessionPage()->m_grid;
    w->sessionPage()->activate();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->checkedSessionIds(), ids({m_id, third}));

    // Two of three rows are ticked, so this click completes them; the next one clears them all.
    grid->clickHeaderCheck();
    EXPECT_EQ(grid->checkedSessionIds(), ids({m_id, m_other, third}));
    grid->clickHeaderCheck();
    EXPECT_TRUE(grid->checkedSessionIds().empty());

    // Single select: both preselected rows arrive ticked and stay; a further tick is undone,
    // and the header never ticks everything.
    grid->m_bSingleSelect = true;
    // The rows are built again, which brings back the two preselected ticks that the header click
    // removed.
    w->sessionPage()->activate();
    EXPECT_EQ(grid->checkedSessionIds(), ids({m_id, third}));
    // Row 1 is refused because other rows are still ticked; it doesn't take the tick over from
    // them.
    grid->clickRowCheck(1);
    EXPECT_EQ(grid->checkedSessionIds(), ids({m_id, third}));
    // Both old ticks have to go first. Once rows 0 and 2 are clear, row 1 accepts its tick.
    grid->clickRowCheck(0);
    grid->clickRowCheck(2);
    grid->clickRowCheck(1);
    EXPECT_EQ(grid->checkedSessionIds(), ids({m_other}));
    grid->clickHeaderCheck();
    // In single select the header's own box must not stay ticked either, and the one ticked row is
    // left alone.
    EXPECT_FALSE(grid->isHeaderChecked());
    EXPECT_EQ(grid->checkedSessionIds(), ids({m_other}));
}

// Adds sessions of several race types and then makes one of each group the current session in
// turn. The grid must list that group alone, with a field name worked out differently for each
// type.
TEST_F(ExportWizardTest, GridListsTheCurrentGroupWithTypeAndFieldName)
{
    CSessListDb* store = CSessListDb::getInstance();
    const int noName = addSession(sessionRow(RACE_CIRCUIT_OTHER, L""), {});
    // The drag type decides the field text. Type 3 shows "0-1/4 mile" instead of its name, type 0
    // puts a start speed before the name, and type 1 shows the name as it is.
    const int quarter = addSession(sessionRow(RACE_DRAG, L"Christmas Tree", 3), {});
    const int distance = addSession(sessionRow(RACE_DRAG, L"400 m", 0), {});
    {
        CSessAnaDb ana(distance, 0);
        DragCondition_S c{};
        c.type = 1;
        c.unit = 1;
        std::strcpy(c.name, "400 m");
        c.v1 = 100;
        ASSERT_TRUE(ana.insertCondition(&c));
    }
    // Without a stored condition the start speed is shown as 0, and the row's unit of 1 selects
    // mph.
    SessList_S miles = sessionRow(RACE_DRAG, L"200 m", 0);
    miles.unit = 1;
    const int noCondition = addSession(miles, {});
    const int speedRun = addSession(sessionRow(RACE_DRAG, L"0-100 km/h", 1), {});
    const int log = addSession(sessionRow(RACE_DATALOG, L"x"), {});
    // Roadbook names live beside the rally gates in the data folder.
    const std::string rally = plat::wideToUtf8(getHxlLib().getDataFolder().str()) + "/RallyBeacon";
    std::filesystem::create_directories(rally);
    // The file is found by the session's name, and the field name is taken from the line below the
    // heading: rb7 becomes "Coast Stage".
    testenv::writeFile(rally + "/rb7.txt", "roadbook_name\r\nCoast Stage\r\n");
    // This is the file that "." plus ".txt" would lead to. The session named "." must still show
    // ".", so such a name is not looked up.
    testenv::writeFile(rally + "/..txt", "roadbook_name\nnot this\n");
    const int roadbook = addSession(sessionRow(RACE_RALLY, L"rb7"), {});
    // No file exists for rb8, so its own name is shown.
    const int unnamed = addSession(sessionRow(RACE_RALLY, L"rb8"), {});
    const int odd = addSession(sessionRow(RACE_RALLY, L"."), {});

    struct Expect
    {
        int current;
        std::vector<std::vector<std::string>> rows; // id, type, field name
    };
    const Expect cases[] = {
        {m_id,
         {{std::to_string(m_id), "Data Analysis", "Ring"},
          {std::to_string(m_other), "Data Analysis", "Hill"},
          {std::to_string(noName), "Data Analysis", "--"}}},
        {quarter,
         {{std::to_string(quarter), "Drag Racing", "0-1/4 mile"},
          {std::to_string(distance), "Drag Racing", "62 km/h - 400 m"},
          {std::to_string(noCondition), "Drag Racing", "0 mph - 200 m"},
          {std::to_string(speedRun), "Drag Racing", "0-100 km/h"}}},
        {log, {{std::to_string(log), "Data Log", "--"}}},
        {roadbook,
         {{std::to_string(roadbook), "Roadbook", "Coast Stage"},
          {std::to_string(unnamed), "Roadbook", "rb8"},
          {std::to_string(odd), "Roadbook", "."}}},
    };
    // The wizard is never run here. activate() fills the page, and the empty target is not asked
    // for.
    for (const Expect& e : cases)
    {
        store->setCurSession(e.current);
        m_selected = ids({e.current});
        auto w = makeWizard(std::string());
        CWizardSelTrackGridListWnd* grid = w->sessionPage()->m_grid;
        w->sessionPage()->activate();
        std::vector<std::vector<std::string>> rows;
        // The ids are compared along with the texts, so a row from another group, a missing one or
        // a different order fails the test.
        for (int r = 0; r < grid->rowCount(); ++r)
            rows.push_back({std::to_string(grid->rowSessionId(r)), grid->GetCellValue(r, 3).ToStdString(),
                            grid->GetCellValue(r, 5).ToStdString()});
        EXPECT_EQ(rows, e.rows);
        EXPECT_EQ(grid->GetColLabelValue(3), wxString(L"Type"));
        EXPECT_EQ(grid->GetColLabelValue(5), wxString(L"Field Name"));
    }
    // The other columns of a circuit row, and the preselection compared as a number.
    store->setCurSession(m_id);
    // Leading zeros are put before the id, so that id 2 would be written "002". The row is found
    // only if the selection is compared by value and not as text.
    m_selected = {CString(L"00" + std::to_wstring(m_other))};
    auto w = makeWizard(std::string());
    CWizardSelTrackGridListWnd* grid = w->sessionPage()->m_grid;
    w->sessionPage()->activate();
    EXPECT_EQ(grid->checkedSessionIds(), ids({m_other}));
    EXPECT_EQ(grid->GetCellValue(0, 1), wxString(L"Ann"));
    EXPECT_EQ(grid->GetCellValue(0, 2), wxString(L"ann01"));
    // Composed from three fields of the row: the best lap's time, its number and the number of
    // laps.
    EXPECT_EQ(grid->GetCellValue(0, 6), wxString(L"01:00.000 (1/2)"));
    EXPECT_EQ(grid->GetCellValue(0, 7), wxString(L"0:02:01"));
    EXPECT_EQ(grid->GetCellValue(0, 8), wxString(L"dry"));
}
} // namespace
