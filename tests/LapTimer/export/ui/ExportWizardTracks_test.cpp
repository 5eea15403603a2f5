// The export wizard's track file under Xvfb: the sport users' tracks of a real sport database on
// the track page, the .lqz read back with minizip and imported again; the preview page.

#include "ExportWizard.h"
#include "ExportWizardFinishDlg.h"
#include "ExportWizardHtmlPreviewDlg.h"
#include "ExportWizardWelcomeDlg.h"
#include "SessionExport.h"
#include "WizardSelLap.h"
#include "WriteFailure.h"

#include "../../sport/SportFixture.h"
#include "../../stores/CatalogueFixture.h"
#include "support/Files.h"
#include "support/ui/ModalScript.h"

#include "SportLapAnalysis.h"
#include "SportProjMgr.h"
#include "SportTrackPackage.h"
#include "SportUser.h"
#include "TrackMapDb.h"

#include <minizip/unzip.h>
#include <wx/radiobut.h>

#include <cerrno>
#include <map>
#include <set>

using namespace sporttest;
using testenv::pressButton;
namespace fs = std::filesystem;

namespace
{
// Every entry of the archive with its bytes, as minizip reads them.
std::map<std::string, std::string> readWithMinizip(const std::string& path)
{
    // Keyed by entry name, so the archive's own order is lost. An archive that can't be opened
    // gives an empty map, which the caller notices by the missing user.txt.
    std::map<std::string, std::string> out;
    unzFile zf = unzOpen64(path.c_str());
    if (!zf)
        return out;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
    {
        unz_file_info64 info{};
        char name[512] = {};
        // One byte less than the buffer is offered, so a name of 511 bytes or more is cut but
        // still ends in the zero the buffer was filled with.
        unzGetCurrentFileInfo64(zf, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        std::string data;
        EXPECT_EQ(unzOpenCurrentFile(zf), UNZ_OK);
        char buf[4096];
        int n = 0;
        // The read returns 0 at the end of the entry and a negative code on an error, and both end
        // the loop.
        while ((n = unzReadCurrentFile(zf, buf, sizeof buf)) > 0)
            data.append(buf, static_cast<size_t>(n));
        // minizip compares the checksum when a fully read entry is closed, so the close result has
        // to be tested and not just the reads.
        EXPECT_EQ(unzCloseCurrentFile(zf), UNZ_OK) << "checksum of " << name;
        out[name] = data;
    }
    unzClose(zf);
    return out;
}

// Two users with three recorded tracks, and a wizard whose questions the fixture answers.
// makeWizard plugs in the answers and records the filters and messages, runThrough walks the
// pages, and the tests then look at the output folder and the wizard's last result.
class ExportWizardTracksTest : public SportTest
{
protected:
    void SetUp() override
    {
        SportTest::SetUp();
        installSportLapAnalysis();
        m_out = testenv::makeTempDir("out");
        CSportProjMgr* mgr = CSportProjMgr::getInstance();
        m_ann = mgr->createUser(L"Ann", true);
        m_ann->setDeviceName(L"LT-1");
        m_bob = mgr->createUser(L"Bob", false);
        m_bob->setDeviceName(L"LT-2");
        m_names = {uniqueName("wizA"), uniqueName("wizB"), uniqueName("wizC")};
        // The numbers tell the tracks apart. Ann's two start 90000 s (25 h) apart, so their order
        // by start is clear, while Bob's starts at the same second as Ann's first and can come
        // last only if rows are grouped by user. The point counts 20, 25 and 30 identify each
        // track after an import.
        m_a1 = userTrack(m_ann, m_names[0], 20, 1700000000);
        m_a2 = userTrack(m_ann, m_names[1], 25, 1700090000);
        m_b1 = userTrack(m_bob, m_names[2], 30, 1700000000);
        // userTrack returns null when a step fails, and the tests use these pointers without
        // checking them again.
        ASSERT_TRUE(m_a1 && m_a2 && m_b1);
    }
    void TearDown() override
    {
        // SetUp is undone before the base fixture's own TearDown, so neither the lap model factory
        // nor the manager's users reach the next test.
        setSportLapModelFactory(nullptr);
        m_tracks.clear();
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }

    // Makes a recorded track the way the sport layer holds one: the sample points go into a track
    // database, that database is opened again, and its first line becomes a track owned by the
    // user. Returns null when the database doesn't open or holds no line.
    CSportTrack* userTrack(CSportUser* user, const std::string& name, int points, int64_t startUnix)
    {
        makeTrackDb(name, samplePoints(points, startUnix));
        hxlDoc_C* db = CSportTrack::openTrackDb(CString(plat::utf8ToWide(name)));
        utList_C lines;
        if (!db || db->listLines(lines, nullptr, true) < 1)
            return nullptr;
        // Only the first line of the list is used, and the race type is sprint until a test sets
        // another.
        CSportTrack* track =
            createTrackFromLine(static_cast<hxlLine_C*>(lines.headPosition()->item), user,
                                CString(plat::utf8ToWide(name)), CSportTrack::RACE_SPRINT, 0);
        // Its start and end, as a recorded track has them.
        if (track)
            track->computeStatistics();
        return track;
    }

    std::string outFile(const std::string& name) const { return m_out + "/" + name; }
    std::set<std::string> outFiles() const
    {
        // Lists names directly inside the folder, subfolders included, so a stray temporary file
        // or a newly made folder would show up in a comparison.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_out))
            names.insert(e.path().filename().string());
        return names;
    }

    // An empty target plays the user who cancels the save dialog. The wizard gets a pointer to
    // m_selected and callbacks that hold this fixture, so it must not outlive the test.
    std::unique_ptr<CExportWizard> makeWizard(const std::string& target)
    {
        auto w = std::make_unique<CExportWizard>(nullptr, 374);
        w->setExportData(&m_selected);
        w->m_fnChooseSavePath = [this, target](wxWindow*, const wxString& filter, const wxString& ext) {
            // Joining the filter and the default extension with a slash lets one comparison check
            // both, as in "LQZ File(*.lqz)|*.lqz/lqz".
            m_filters.push_back(filter + L"/" + ext);
            return target.empty() ? wxString() : wxString::FromUTF8(target);
        };
        w->m_fnShowMessage = [this](wxWindow*, const wxString& text) { m_messages.push_back(text); };
        // The user agrees to replace an existing file: what the track export then does to it is
        // what these tests look at.
        w->m_fnConfirmReplace = [](wxWindow*, const wxString&) { return true; };
        return w;
    }

    // Track file, Next, (the track page as it comes), Next: the export runs; Finish when it is
    // still open.
    bool runThrough(CExportWizard& w, const std::function<void(CExportWizard&)>& onTracks)
    {
        // The step has to be registered before run() is called, because run() blocks in the modal
        // dialog and the step is carried out while it is open. For the same reason the captures by
        // reference stay valid.
        testenv::ModalScript modal;
        modal.drive("", [&](wxDialog& d) {
            auto& x = static_cast<CExportWizard&>(d);
            wxRadioButton* radio = x.welcomePage()->radioOf(EXPORT_FMT_LQZ);
            ASSERT_NE(radio, nullptr);
            EXPECT_TRUE(radio->IsShown());
            EXPECT_EQ(radio->GetLabel(), wxString(L"Track file (LQZ)"));
            // Setting the value from code sends no event in wxWidgets, so the click event is built
            // and delivered by hand. Without it the wizard would not hear of the new format.
            radio->SetValue(true);
            wxCommandEvent ev(wxEVT_RADIOBUTTON, radio->GetId());
            ev.SetEventObject(radio);
            radio->ProcessWindowEvent(ev);
            ASSERT_TRUE(pressButton(x, wxID_FORWARD));
            ASSERT_EQ(x.GetCurrentPage(), x.trackPage());
            EXPECT_FALSE(x.FindWindow(wxID_BACKWARD)->IsEnabled());
            onTracks(x);
            // The save path question, the export and any message all happen inside this press.
            ASSERT_TRUE(pressButton(x, wxID_FORWARD));
            // With nothing ticked or the save dialog cancelled, the wizard has closed itself by
            // now and has no last page to finish. After an export, successful or failed, it is
            // still open.
            if (x.IsModal())
            {
                EXPECT_EQ(x.GetCurrentPage(), x.finishPage());
                EXPECT_FALSE(x.finishPage()->viewCheckBox()->IsShown());
                EXPECT_TRUE(pressButton(x, wxID_FORWARD));
            }
        });
        return w.run();
    }

    std::string m_out;
    // Plain pointers to users and tracks that the fixture never deletes.
    CSportUser* m_ann = nullptr;
    CSportUser* m_bob = nullptr;
    std::vector<std::string> m_names;
    CSportTrack* m_a1 = nullptr;
    CSportTrack* m_a2 = nullptr;
    CSportTrack* m_b1 = nullptr;
    std::vector<CString> m_selected{CString(L"1")};
    std::vector<wxString> m_filters;
    std::vector<wxString> m_messages;
};

// Packs two of three tracks, then reads the archive twice: with minizip for its layout and with
// the sport layer's import for its meaning.
TEST_F(ExportWizardTracksTest, TheTickedTracksArePackedAndImportBackWithTheirOwners)
{
    // The target is given without an extension. The folder must later hold exactly tracks.lqz,
    // which shows that the wizard adds it.
    auto w = makeWizard(outFile("tracks"));
    EXPECT_TRUE(runThrough(*w, [&](CExportWizard& x) {
        CWizardSelLapGridListWnd* grid = x.trackPage()->m_grid;
        // Users in the manager's order, each user's tracks by start.
        ASSERT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(grid->rowTrack(0), m_a1);
        EXPECT_EQ(grid->rowTrack(1), m_a2);
        EXPECT_EQ(grid->rowTrack(2), m_b1);
        EXPECT_EQ(grid->GetCellValue(2, 1), wxString(L"Bob"));
        // Without a preselection the page arrives with no row ticked.
        EXPECT_TRUE(grid->checkedTracks().empty());
        // Rows 1 and 2 are Ann's second track and Bob's only one, so m_names[1] and m_names[2]
        // must be packed and m_names[0] left out.
        grid->clickRowCheck(1);
        grid->clickRowCheck(2);
    }));
    EXPECT_TRUE(w->lastResult().written()) << plat::wideToUtf8(w->lastResult().error.str());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_filters, std::vector<wxString>{L"LQZ File(*.lqz)|*.lqz/lqz"});
    EXPECT_EQ(w->finishPage()->outcomeText(), wxString(L"The file is exported successfully!"));
    EXPECT_EQ(outFiles(), std::set<std::string>{"tracks.lqz"});

    // minizip: the user list names the two ticked tracks' folders with their owners, and only
    // their folders are packed.
    const std::map<std::string, std::string> entries = readWithMinizip(outFile("tracks.lqz"));
    ASSERT_TRUE(entries.count("user.txt"));
    // The list is UTF-16 little endian behind its byte order mark, with three CRLF-ended lines per
    // track: folder, owner's name and owner's device name. An exact comparison also catches a
    // wrong order or a third track.
    EXPECT_EQ(entries.at("user.txt"),
              "\xFF\xFE" + plat::wideToUtf16le(plat::utf8ToWide(m_names[1] + "\r\nAnn\r\nLT-1\r\n" +
                                                                m_names[2] + "\r\nBob\r\nLT-2\r\n")));
    std::set<std::string> folders;
    // The folder is what precedes the first separator. Entries are written with a backslash, as
    // the check for obuser.poi shows, but a slash is accepted here too.
    for (const auto& [name, data] : entries)
        if (name != "user.txt")
            folders.insert(name.substr(0, name.find_first_of("\\/")));
    EXPECT_EQ(folders, (std::set<std::string>{m_names[1], m_names[2]}));
    EXPECT_TRUE(entries.count(m_names[2] + "\\obuser.poi"));

    // Through the sport layer's own import: the same points, each track back with its owner.
    std::vector<CSportTrack*> imported;
    ASSERT_TRUE(importTrackPackageFile(imported, CString(plat::utf8ToWide(outFile("tracks.lqz"))), nullptr,
                                       CSportTrack::RACE_SPRINT));
    ASSERT_EQ(imported.size(), 2u);
    // Keying by owner works because one track per owner was packed. Two tracks of the same owner
    // would overwrite each other here.
    std::map<std::wstring, int> pointsByOwner;
    for (CSportTrack* t : imported)
    {
        int count = 0;
        t->getPoints(count);
        ASSERT_TRUE(t->getOwner());
        pointsByOwner[t->getOwner()->getName().str()] = count;
    }
    // 25 and 30 are the point counts from SetUp. Ann's 20-point track was not ticked and so must
    // not appear.
    EXPECT_EQ(pointsByOwner, (std::map<std::wstring, int>{{L"Ann", 25}, {L"Bob", 30}}));
}

// Runs each way an export can end without a package and checks the same three things: what the
// user was told, how the wizard ended, and that the folder is unchanged.
TEST_F(ExportWizardTracksTest, NothingTickedCancelledOrRefusedLeavesTheFolderAsItWas)
{
    struct Case
    {
        const char* what;
        std::string target;
        bool tick;
        bool finishes;      // the wizard reaches its last page
        std::wstring msg; // start of the one message shown, or empty for none
    } cases[] = {
        {"no track ticked", outFile("t.lqz"), false, false, L"Please check the track(s) you want to export."},
        {"save dialog cancelled", "", true, false, L""},
        // The track export takes the extension exactly as typed: the old file stays.
        {"upper-case extension", outFile("old.LQZ"), true, true, L"Failed to export track(s)!\n"},
        // The package's own file and the cause its making met.
        {"missing folder", outFile("missing/t.lqz"), true, true,
         L"Failed to export track(s)!\n" +
             fileWriteFailureText(CString(plat::utf8ToWide(outFile("missing/t.lqz"))), ENOENT).str()},
    };
    // This file is there in all cases, not just the one that targets it, so the folder listing is
    // expected to be exactly this name each time.
    testenv::writeFile(outFile("old.LQZ"), "old bytes");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        auto w = makeWizard(c.target);
        const bool tick = c.tick;
        EXPECT_EQ(runThrough(*w,
                             [tick](CExportWizard& x) {
                                 // From no ticks at all, one click on the header ticks every row.
                                 if (tick)
                                     x.trackPage()->m_grid->clickHeaderCheck();
                             }),
                  c.finishes);
        // This must be an assertion, since the checks below read the first message.
        ASSERT_EQ(m_messages.size(), c.msg.empty() ? 0u : 1u);
        if (!c.msg.empty())
        {
            EXPECT_TRUE(m_messages[0].StartsWith(c.msg)) << m_messages[0];
        }
        if (c.finishes)
        {
            // A failed export still leads to the last page and run() still returns true, so the
            // failure has to be read from the status. The page repeats the message already shown.
            EXPECT_EQ(w->lastResult().status, EXPORT_FAILED);
            EXPECT_EQ(w->finishPage()->outcomeText(), m_messages[0]);
        }
        // The folder must gain neither a partial package nor the folder "missing" that one target
        // names.
        EXPECT_EQ(outFiles(), std::set<std::string>{"old.LQZ"});
        EXPECT_EQ(testenv::readAll(outFile("old.LQZ")), "old bytes");
    }
}

// Fills the page through activate() without opening the wizard, then checks the text of the cells,
// the preselection and the header tick. The three tracks differ so that each one takes another
// path through the track name column.
TEST_F(ExportWizardTracksTest, TrackPageColumnsPreselectionAndTickAll)
{
    const std::string data = testenv::makeTempDir("catalogue");
    testcat::writeCatalogue(data, testcat::tenTracks());
    CTrackMapDb::getInstance().rootAt(CString(plat::utf8ToWide(data)));

    // Ann's first track: an endurance race at a catalogue track, its zone 8 h east of UTC, a
    // fastest lap over an hour long.
    m_a1->setRacingType(CSportTrack::RACE_ENDURANCE);
    m_a1->setUsedBcn(L"Sugo");
    // The zone is given in minutes to add to local time to reach UTC, so -480 lies 8 h to the
    // east. The start at 22:13 UTC on the 14th is therefore shown as 06:13 on the 15th.
    m_a1->setTimeZone(-480, false, L"Taipei");
    // Durations are stored in units of 100 ns, 10000 to a millisecond. 3723456 ms is 1 h 2 min
    // 3.456 s, and the cell shows 02:03.456: the hour is dropped from a lap time.
    m_a1->setFieldDuration(L"FastestLapTime", (3723456LL) * 10000);
    m_a1->setFieldText(L"FastestLapNoField", L"2");
    m_a1->setFieldText(L"TotalLapNumField", L"3");
    // The total time keeps its hours: 3 h, 4 min, 5 s and 6 ms read "3 : 04 : 05 . 006".
    m_a1->setFieldDuration(L"FieldTotalTime", (3 * 3600000LL + 4 * 60000 + 5 * 1000 + 6) * 10000);
    m_a1->setNote(L"wet");
    m_a2->setRacingType(CSportTrack::RACE_CIRCUIT_OTHER);
    // A name the catalogue doesn't know leaves the track cell empty instead of showing the raw
    // name.
    m_a2->setUsedBcn(L"Nowhere");
    m_b1->setRacingType(CSportTrack::RACE_DRAG);
    // The same name gave "Sugo New" for the endurance race, but a drag race leaves the cell empty.
    m_b1->setUsedBcn(L"Sugo");

    const std::vector<CSportTrack*> preselected{m_b1};
    auto w = makeWizard(outFile("t.lqz"));
    CWizardSelLapGridListWnd* grid = w->trackPage()->m_grid;
    // The grid keeps a pointer to the vector, which is declared before the wizard and so is
    // destroyed after it.
    grid->m_pPreselectedTracks = &preselected;
    w->trackPage()->activate();
    ASSERT_EQ(grid->rowCount(), 3);
    std::vector<std::vector<std::string>> cells;
    for (int r = 0; r < 3; ++r)
    {
        std::vector<std::string> row;
        // Column 0 is left out, so index 1 of a row here is column 2 of the grid, the race type.
        for (int c = 1; c < 9; ++c)
            row.push_back(std::string(grid->GetCellValue(r, c).utf8_str()));
        cells.push_back(row);
    }
    // 1700000000 is 2023-11-14 22:13:20 UTC.
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Ann", "Category 3", "Sugo New", "2023/11/15", "06:13",
                                                  "02:03.456 (2/3)", "3 : 04 : 05 . 006", "wet"}));
    EXPECT_EQ(cells[1][1], "Category 4");
    EXPECT_EQ(cells[1][2], "");
    EXPECT_EQ(cells[2][1], "Drag Racing");
    EXPECT_EQ(cells[2][2], "");
    EXPECT_EQ(grid->GetColLabelValue(5), wxString(L"Start Time"));
    EXPECT_EQ(grid->checkedTracks(), preselected);

    // One row of three is ticked at this point. The first click completes the ticks, and only the
    // second clears them.
    grid->clickHeaderCheck();
    EXPECT_EQ(grid->checkedTracks(), (std::vector<CSportTrack*>{m_a1, m_a2, m_b1}));
    grid->clickHeaderCheck();
    EXPECT_TRUE(grid->checkedTracks().empty());
    // Every activation rebuilds the rows from the preselection.
    grid->clickRowCheck(0);
    // The tick just set on row 0 is lost and Bob's preselected track is ticked again, so ticks
    // don't survive a return to the page.
    w->trackPage()->activate();
    EXPECT_EQ(grid->checkedTracks(), preselected);

    // The preview page is kept with its texts but no format leads to it.
    CExportWizardHtmlPreviewDlg* preview = w->previewPage();
    EXPECT_EQ(preview->GetLabel(), wxString(L"Preview"));
    EXPECT_EQ(preview->FindWindow(1335)->GetLabel(), wxString(L"Preview:"));
    EXPECT_EQ(preview->tabs()->GetId(), 1084);
    // Follows the page chain from the first page. No format was picked in this test, so this is
    // the chain the wizard starts with.
    for (wxWizardPage* page = w->welcomePage(); page; page = page->GetNext())
        EXPECT_NE(page, preview);
}
} // namespace

// A sport user without a recorded track: the track file is refused on the format page, with a
// message, before any list or save dialog.
class ExportWizardNoTrackTest : public SportTest
{
protected:
    void TearDown() override
    {
        // The test creates its user in the shared manager, which has to be closed before the base
        // fixture goes down.
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }
};

// A user exists but has no track, so the track page would have no row to show. The wizard must say
// so and stay where it is.
TEST_F(ExportWizardNoTrackTest, TheTrackFileWithoutATrackIsSaidOnTheFormatPage)
{
    CSportProjMgr::getInstance()->createUser(L"Ann", true);
    std::vector<CString> selected{CString(L"1")};
    CExportWizard wizard(nullptr, 374);
    wizard.setExportData(&selected);
    std::vector<wxString> messages;
    int saveDialogs = 0;
    wizard.m_fnShowMessage = [&](wxWindow*, const wxString& text) { messages.push_back(text); };
    wizard.m_fnChooseSavePath = [&](wxWindow*, const wxString&, const wxString&) {
        // Counts the calls, so that a save dialog opened too early is noticed. The empty path
        // would act as a cancel.
        ++saveDialogs;
        return wxString();
    };
    testenv::ModalScript modal;
    modal.drive("", [&](wxDialog& d) {
        auto& x = static_cast<CExportWizard&>(d);
        wxRadioButton* radio = x.welcomePage()->radioOf(EXPORT_FMT_LQZ);
        ASSERT_NE(radio, nullptr);
        radio->SetValue(true);
        wxCommandEvent ev(wxEVT_RADIOBUTTON, radio->GetId());
        ev.SetEventObject(radio);
        radio->ProcessWindowEvent(ev);
        ASSERT_TRUE(pressButton(x, wxID_FORWARD));
        EXPECT_EQ(x.GetCurrentPage(), x.welcomePage()) << "the empty track list was shown";
        // The refusal leaves the wizard open, and without this press run() would not return.
        EXPECT_TRUE(pressButton(x, wxID_CANCEL));
    });
    EXPECT_FALSE(wizard.run());
    // Comparing the whole vector also proves that the message came exactly once.
    EXPECT_EQ(messages, std::vector<wxString>{L"There is no recorded track to export as a track file (LQZ)."});
    EXPECT_EQ(saveDialogs, 0);
}
