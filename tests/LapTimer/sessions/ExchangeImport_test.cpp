// Exchange files: real session packages written by the export and real old track packages
// written by the sport layer, imported into real stores in temporary folders.

#include "ExchangeImport.h"
#include "ImportRecovery.h"
#include "ShellHelpers.h"

#include "SessionsFixture.h"

#include "LapTimer/sport/SportFixture.h"

#include "GeoCalc.h"
#include "ProfileCmdObj.h"
#include "SessPackageExport.h"
#include "SessionChooser.h"
#include "SportDaylight.h"
#include "SportLapAnalysis.h"
#include "SportProjMgr.h"
#include "SportTrackPackage.h"
#include "SportUser.h"
#include "StorePath.h"
#include "hxlZipFolder.h"
#include "zqGeoMath.h"
#include "zqZipWriter.h"

#include "Platform/KnownFolders.h"
#include "support/FakeGuiServices.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using sessionstest::narrow;
using sessionstest::wide;

namespace
{
// Whether the wait cursor showed while the chooser was shown and while each session was analysed.
struct BusyWitness_S
{
    // Points at FakeUi's busyDepth, so the witness reads the live counter. While it is null,
    // look() records -1, a value a balanced counter does not give, which tells an unwired witness
    // from a cursor that is off (0).
    const int* busyDepth = nullptr;
    std::vector<int> seen;
    void look() { seen.push_back(busyDepth ? *busyDepth : -1); }
};

// Stands in for a user who takes the whole package: it offers what it finds in the unpacked folder
// and answers with `ok`. A test sets `ok` to false to play a cancel.
class FakeChooser : public sessionChooser_V
{
public:
    bool choosePackageSessions(const CString& folder, const CString&, std::vector<CString>& indexes,
                               std::vector<CString>& racers, std::vector<CString>& notes) override
    {
        // The look comes before the lists are filled, so the recorded depth is the one that held
        // when the chooser was called.
        if (witness)
            witness->look();
        // Counts up from 0 and stops at the first missing number: with summary_0.txt and
        // summary_1.txt present the indexes are "0" and "1". The name is appended to the folder
        // directly, so the folder must arrive with its separator at the end.
        for (int n = 0; fs::exists(narrow(folder) + "summary_" + std::to_string(n) + ".txt"); ++n)
        {
            indexes.push_back(wide(std::to_string(n)));
            // This name must come back as the driver of the imported row, which shows that the
            // chooser's answer is what gets stored.
            racers.push_back(L"Kim");
            notes.push_back(L"");
        }
        // A cancel returns false with the lists already filled, so the import has to go by the
        // result and not by whether the lists are empty.
        return ok;
    }
    int getRaceType() override { return 1; }
    bool ok = true;
    BusyWitness_S* witness = nullptr;
};

class FakeUi : public exchangeImportUi_V
{
public:
    // The callback runs at once and with the same chooser on each call, so a test can set the
    // chooser up beforehand. The counter shows whether the import got as far as asking.
    void withPackageChooser(const std::function<void(sessionChooser_V&)>& use) override
    {
        ++chooserRuns;
        use(chooser);
    }
    bool chooseRaceType(int& raceType) override
    {
        ++raceQuestions;
        // The answer is written even when raceOk is false, so a cancelled question still leaves a
        // plausible race type behind and the import must look at the return value.
        raceType = answerRaceType;
        return raceOk;
    }
    // A depth rather than a flag: each true adds one and each false takes one away. A test that
    // ends on 0 proves the calls were balanced, also on paths that stop early.
    void setBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    void setProgress(int percent) override { progress.push_back(percent); }

    FakeChooser chooser;
    int chooserRuns = 0;
    int raceQuestions = 0;
    int answerRaceType = 1;
    bool raceOk = true;
    int busyDepth = 0;
    std::vector<int> progress;
};

// Analyses nothing and keeps the session ids in the order they were handed over, which lets the
// tests find the rows an import made. Ids pile up over several imports with the same object, so
// the second import's ids follow the first's.
class RecordingAnalyser : public sessionReanalysis_V
{
public:
    void reCalculateSession(int sessId, bool) override
    {
        ids.push_back(sessId);
        if (witness)
            witness->look();
    }
    std::vector<int> ids;
    BusyWitness_S* witness = nullptr;
};

// A snapshot of the names directly inside the temporary work folder. Tests take one before an
// import and one after: equal sets mean the import removed what it unpacked. A set makes the
// comparison independent of directory order.
std::set<std::string> tempEntries()
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(plat::wideToUtf8(tempWorkBaseFolder().str())))
        out.insert(e.path().filename().string());
    return out;
}

// Nothing an archive held may appear outside the folders the test made on purpose.
void expectNothingEscaped()
{
    // Searching backwards from position 0 can match only at the start of the name, so npos means
    // the name does not begin with the marker. The test archives give their stray entries this
    // prefix to make them findable here.
    for (const auto& e : fs::recursive_directory_iterator(testenv::tempHome()))
        EXPECT_EQ(e.path().filename().string().rfind("escaped_", 0), std::string::npos) << e.path();
}

// Adds the same payload once per name, handing the names to the zip writer as they stand. An
// ASSERT in here leaves only this helper, so a caller goes on even when the archive could not be
// created.
void writeHostileZip(const std::string& zip, const std::string& payload,
                     const std::vector<std::wstring>& names)
{
    zqZipWriter_C* w = nullptr;
    ASSERT_EQ(createZip(&w, wide(zip).GetString()), 0);
    for (const std::wstring& name : names)
        zipAddFile(w, name.c_str(), wide(payload).GetString());
    closeZip(w);
}
} // namespace

TEST(ExchangeImportPaths, ThePathDecidesTheImportAndTheCodeTheModelName)
{
    // The table fixes three rules: case counts (LQZX is refused), the extension needs something
    // before it (".lqzx" alone is refused), and ".lqz" may be followed by more, as in
    // "runs.lqz.old". As ".lqzx" also contains ".lqz", the longer one has to win.
    const struct
    {
        const wchar_t* path;
        CExchangeImport::Kind_E kind;
    } paths[] = {
        {L"/home/kim/runs.lqzx", CExchangeImport::KIND_PACKAGE},
        {L"/home/kim/runs.lqz", CExchangeImport::KIND_LQZ},
        {L"/home/kim/runs.lqz.old", CExchangeImport::KIND_LQZ},
        {L"/home/kim/runs.LQZX", CExchangeImport::KIND_NONE},
        {L"/home/kim/runs.LQZ", CExchangeImport::KIND_NONE},
        {L".lqzx", CExchangeImport::KIND_NONE},
        {L".lqz/runs", CExchangeImport::KIND_NONE},
        {L"/home/kim/runs.zip", CExchangeImport::KIND_NONE},
        {L"", CExchangeImport::KIND_NONE},
    };
    for (const auto& p : paths)
        EXPECT_EQ(CExchangeImport::kindOfPath(p.path), p.kind) << narrow(p.path);

    // The position in the array is the code: 0 to 3 have names, while 4 to 6 and the negative code
    // below give an empty string instead of failing.
    const wchar_t* names[] = {L"WN-K2700MZ", L"VX-K3100", L"VX-K3100P2", L"HB-7500RR", L"", L"", L""};
    for (int code = 0; code < 7; ++code)
        EXPECT_EQ(CExchangeImport::modelNameOfCode(code), names[code]) << code;
    EXPECT_EQ(CExchangeImport::modelNameOfCode(-1), L"");
}

class ExchangePackageTest : public sessionstest::SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        m_out = testenv::makeTempDir("exchange");
    }

    // Moves the session list to an empty folder while the package in m_out stays where it is. The
    // location has to be set before initPath(), which makes the list take up the new place;
    // without that call the import would meet the sessions it was exported from.
    void useFreshWorkspace()
    {
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(wide(m_workspace));
        sessions()->initPath();
    }

    std::string exportPackage(const std::vector<int>& ids)
    {
        std::vector<CString> texts;
        for (int id : ids)
            texts.push_back(wide(std::to_string(id)));
        // The name is fixed, so a second export in the same test would go to the same path. m_out
        // is new for each test, which keeps tests apart.
        const std::string path = m_out + "/runs.lqzx";
        EXPECT_TRUE(exportSessionPackage(&texts, wide(path), true, true));
        return path;
    }

    // Two circuit runs an hour apart (30 and 40 points), exported into one package.
    std::string packageOfTwoRuns()
    {
        // The two runs differ in start time, place and number of points, so a test can tell which
        // imported session came from which run and whether its points were mixed up.
        SessList_S a;
        a.raceType = 1;
        a.startTime = 1700000000;
        a.timezone = 60;
        const int first = addSession(a, sessionstest::northPath(25.0, 25.01, 121.0, 30));
        a.startTime = 1700003600;
        const int second = addSession(a, sessionstest::northPath(47.0, 47.01, 8.0, 40));
        return exportPackage({first, second});
    }

    std::string m_out;
    CGeoCalc m_geo;
    RecordingAnalyser m_analyser;
    FakeUi m_ui;
};

// Exports in one workspace and imports in another, then imports again with the same objects. An
// import does not look for duplicates: the second pass must add both runs once more.
TEST_F(ExchangePackageTest, APackageOfTheExportComesBackReanalysedWithTheLastCurrentAndTwiceWhenImportedTwice)
{
    const std::string package = packageOfTwoRuns();
    SessList_S a;
    a.raceType = 1;
    // Taken after the export and before the import, so a folder left by the export would not be
    // blamed on the import.
    const auto before = tempEntries();
    // Another workspace with a row of its own, so the new sessions get new ids.
    useFreshWorkspace();
    // This row takes the first id of the new list. The imported sessions therefore cannot keep the
    // ids they had when exported, and the check for ids above 1 would fail if the import reused
    // them.
    a.startTime = 1600000000;
    addSession(a, sessionstest::northPath(10.0, 10.01, 10.0, 5));

    CExchangeImport import(sessions(), &tracks(), m_analyser, m_geo);
    ASSERT_TRUE(import.importFile(wide(package), m_ui));
    ASSERT_EQ(m_analyser.ids.size(), 2u);
    const int lastId = m_analyser.ids.back();
    EXPECT_GT(m_analyser.ids[0], 1);
    EXPECT_GT(lastId, m_analyser.ids[0]);
    // The last session handed to the analyser must also be the current one, and it is the later
    // run: 40 points, starting at 1700003600.
    ASSERT_TRUE(sessions()->getCurSession());
    EXPECT_EQ(sessions()->getCurSession()->id, lastId);
    EXPECT_EQ(row(lastId).startTime, 1700003600);
    EXPECT_EQ(row(lastId).driver, L"Kim");
    EXPECT_EQ(CSessDb(lastId, L"").countWayPoints(), 40);
    EXPECT_EQ(m_ui.busyDepth, 0);
    // The package reader's folder is gone again.
    EXPECT_EQ(tempEntries(), before);

    // The same package again adds both runs again, whole, under new ids, without a word.
    const size_t said = testenv::testGuiServices().messages().size();
    ASSERT_TRUE(import.importFile(wide(package), m_ui));
    // One row of its own, two from the first import and two from the second make 5.
    EXPECT_EQ(countSessions(), 5);
    ASSERT_EQ(m_analyser.ids.size(), 4u);
    // A set drops repeats, so a size of 4 proves that no id was handed out twice.
    EXPECT_EQ(std::set<int>(m_analyser.ids.begin(), m_analyser.ids.end()).size(), 4u);
    EXPECT_EQ(row(m_analyser.ids[2]).startTime, 1700000000);
    EXPECT_EQ(row(m_analyser.ids[3]).startTime, 1700003600);
    EXPECT_EQ(CSessDb(m_analyser.ids[2], L"").countWayPoints(), 30);
    EXPECT_EQ(CSessDb(m_analyser.ids[3], L"").countWayPoints(), 40);
    EXPECT_EQ(sessions()->getCurSession()->id, m_analyser.ids[3]);
    EXPECT_EQ(testenv::testGuiServices().messages().size(), said);
}

// Each of three runs in its own session, exported into a package and then removed from the
// list, so the package brings them in as new.
class WholePackageTest : public ExchangePackageTest
{
protected:
    // Starts lie at kStart, kStart + 3600 and kStart + 7200, with 30 points each. The workspace is
    // changed only after the export, so what listedStarts() later finds can have come only from an
    // import.
    std::string packageOfThree()
    {
        SessList_S a;
        a.raceType = 1;
        a.timezone = 60;
        std::vector<int> ids;
        for (int k = 0; k < 3; ++k)
        {
            a.startTime = kStart + k * 3600;
            ids.push_back(addSession(a, sessionstest::northPath(47.0 + k, 47.01 + k, 8.0, 30)));
        }
        const std::string package = exportPackage(ids);
        useFreshWorkspace();
        return package;
    }

    // Returns a sorted vector and not a set, so a run imported twice shows up twice. On the way it
    // checks each listed session for its 30 points, which catches a row that was kept without
    // them.
    std::vector<int> listedStarts()
    {
        std::vector<int> starts;
        const int n = countSessions();
        std::vector<SessList_S> rows(static_cast<size_t>(n));
        if (n > 0)
            sessions()->queryAllSessions(rows.data(), n);
        for (const SessList_S& r : rows)
        {
            EXPECT_EQ(CSessDb(r.id, L"").countWayPoints(), 30) << "session " << r.id << " has its points";
            starts.push_back(r.startTime);
        }
        std::sort(starts.begin(), starts.end());
        return starts;
    }

    static constexpr int kStart = 1700000000;
};

// The analyser of the sessions: `stop` decides, per session in import order, whether it fails
// to store the analysis (false) or ends the process on the spot (a kill).
class StoppingAnalyser : public sessionReanalysis_V
{
public:
    void reCalculateSession(int sessId, bool) override { ids.push_back(sessId); }
    bool analyseImportedSession(int sessId) override
    {
        // The id is stored before the decision, so the session that fails or ends the process is
        // counted too. The size is then the position starting at 1, which is why 0 in failAt or
        // killAt never matches.
        ids.push_back(sessId);
        // _exit() ends the process without running destructors, exit handlers or the test
        // framework's teardown, so nothing gets a chance to tidy up. Status 0 tells the waiting
        // parent that this point was reached.
        if (static_cast<int>(ids.size()) == killAt)
            _exit(0);
        return static_cast<int>(ids.size()) != failAt;
    }
    std::vector<int> ids;
    int failAt = 0;
    int killAt = 0;
};

// The analysis of session two reports failure. Session one is complete and stays, session two is
// undone including its point file, and session three is not tried.
TEST_F(WholePackageTest, AnAnalysisThatCannotBeStoredStopsTheImportNamingTheSessionAndKeepsNoHalfSession)
{
    const std::string package = packageOfThree();
    StoppingAnalyser analyser;
    analyser.failAt = 2;
    CExchangeImport import(sessions(), &tracks(), analyser, m_geo);
    const size_t said = testenv::testGuiServices().messages().size();
    // True here means that something was imported, not that the whole package was. The failure is
    // told through the message checked below.
    ASSERT_TRUE(import.importFile(wide(package), m_ui)) << "the first session is kept";

    EXPECT_EQ(listedStarts(), std::vector<int>{kStart}) << "the second went, the third never came";
    EXPECT_TRUE(sessions()->queryUnfinishedImports().empty());
    // Two ids and not three: the analyser was not called again after it refused the second
    // session.
    ASSERT_EQ(analyser.ids.size(), 2u);
    EXPECT_FALSE(fs::exists(narrow(sessDbPath(wide(m_workspace), analyser.ids[1]))));
    // The failed session was the last one tried, yet the current session must be the last one
    // kept, as the other no longer exists.
    ASSERT_EQ(sessions()->getCurSession()->id, analyser.ids[0]);
    const std::vector<CString> messages = testenv::testGuiServices().messages();
    ASSERT_EQ(messages.size(), said + 1);
    const CString& text = messages.back();
    // Position 0 means the message begins with this text. The 60 is the timezone given to the runs
    // in packageOfThree(), so the time named is the run's local start.
    EXPECT_EQ(text.Find(L"The session of " + formatSessStartDateTime(kStart + 3600, 60) + L" could not be stored"),
              0)
        << narrow(text);
    EXPECT_EQ(m_ui.busyDepth, 0);

    // Put right, the package brings all three in: the first is then there twice.
    analyser.failAt = 0;
    // The same analyser goes on counting from 2, so these sessions are numbers 3 to 5. With failAt
    // at 0 none of them is refused.
    ASSERT_TRUE(import.importFile(wide(package), m_ui));
    EXPECT_EQ(listedStarts(), (std::vector<int>{kStart, kStart, kStart + 3600, kStart + 7200}));
    EXPECT_EQ(testenv::testGuiServices().messages().size(), said + 1);
}

// The import killed inside the second session's analysis: its row and points stay marked; the
// next start removes them and names the session, and the package then brings the rest in whole.
TEST_F(WholePackageTest, AKilledImportIsRemovedAtTheNextStartWithAWordAndThePackageThenBringsTheRest)
{
    const std::string package = packageOfThree();
    // The child has its own copy of the memory but works on the same files. What the parent sees
    // afterwards is what reached the disk, as it would be after a real crash and restart.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        StoppingAnalyser analyser;
        analyser.killAt = 2;
        CExchangeImport import(sessions(), &tracks(), analyser, m_geo);
        import.importFile(wide(package), m_ui);
        // Reached only if the import came back without hitting killAt. The different status makes
        // the parent's check fail instead of passing on an import that was never interrupted.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import reached the second analysis";
    // Exactly one mark: the first session was finished and had lost its mark before the second
    // began, and the third was not started.
    const std::vector<int> marked = sessions()->queryUnfinishedImports();
    ASSERT_EQ(marked.size(), 1u);
    ASSERT_TRUE(fs::exists(narrow(sessDbPath(wide(m_workspace), marked[0])))) << "its points were in";

    CImportRecovery recovery(*sessions());
    // The result is the number of sessions removed. Recovery must take away the marked session
    // with its point file and leave the finished first one alone.
    EXPECT_EQ(recovery.run(), 1);
    EXPECT_FALSE(fs::exists(narrow(sessDbPath(wide(m_workspace), marked[0]))));
    EXPECT_EQ(listedStarts(), std::vector<int>{kStart});
    const CString text = CImportRecovery::removedText(recovery.removed());
    EXPECT_NE(text.Find(formatSessStartDateTime(kStart + 3600, 60)), -1) << narrow(text);
    EXPECT_NE(text.Find(L"Read the device or the session package again"), -1) << narrow(text);
    // With nothing removed there is no text, so a normal start has nothing to show.
    EXPECT_TRUE(CImportRecovery::removedText({}).IsEmpty());

    // A new analyser, since the child's one ended with the child. It neither fails nor stops, so
    // it sees three sessions; together with the one kept earlier the list holds four.
    StoppingAnalyser analyser;
    CExchangeImport import(sessions(), &tracks(), analyser, m_geo);
    ASSERT_TRUE(import.importFile(wide(package), m_ui));
    EXPECT_EQ(analyser.ids.size(), 3u);
    EXPECT_EQ(listedStarts(), (std::vector<int>{kStart, kStart, kStart + 3600, kStart + 7200}));
    EXPECT_TRUE(sessions()->queryUnfinishedImports().empty());
}

// Goes through the ways an import can end before it stores anything. One list and one analyser
// serve for all of them, so the final checks cover the whole series.
TEST_F(ExchangePackageTest, ACancelledChooserOrAnUnreadableFileAddsNothing)
{
    SessList_S a;
    a.startTime = 1700000000;
    const std::string package =
        exportPackage({addSession(a, sessionstest::northPath(25.0, 25.01, 121.0, 10))});
    testenv::writeFile(m_out + "/junk.lqzx", "not a zip");
    CExchangeImport import(sessions(), &tracks(), m_analyser, m_geo);

    // The package itself is good here, so the refusal can come only from the chooser's answer. It
    // is set back before the next case for the same reason.
    m_ui.chooser.ok = false;
    EXPECT_FALSE(import.importFile(wide(package), m_ui));
    m_ui.chooser.ok = true;
    EXPECT_FALSE(import.importFile(wide(m_out + "/junk.lqzx"), m_ui));
    // A file that is no package is said.
    const std::vector<CString> said = testenv::testGuiServices().messages();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), L"\"" + wide(m_out + "/junk.lqzx") +
                               L"\" cannot be imported: it is not a whole session or track package. The file may be "
                               L"damaged or cut short.");
    // Not a package by its name: nothing is even asked.
    const int runs = m_ui.chooserRuns;
    EXPECT_FALSE(import.importFile(wide(m_out + "/runs.LQZX"), m_ui));
    EXPECT_EQ(m_ui.chooserRuns, runs);
    // Without a session list store nothing is imported.
    CExchangeImport noStore(nullptr, &tracks(), m_analyser, m_geo);
    EXPECT_FALSE(noStore.importFile(wide(package), m_ui));

    // The workspace was not changed in this test, so the one session left is the one that was
    // exported.
    EXPECT_EQ(countSessions(), 1);
    EXPECT_TRUE(m_analyser.ids.empty());
    EXPECT_EQ(sessions()->getCurSession(), nullptr);
}

// The wait cursor shows from the chooser's Save until every session is handled, not over the
// chooser; a session the package cannot give whole is named in the end message.
TEST_F(ExchangePackageTest, TheWaitCursorCoversTheImportAfterSaveAndTheEndNamesALeftOutSession)
{
    // This package holds sessions 0 and 1; only the second is spoiled, so one session can still be
    // imported whole.
    const std::string package = packageOfTwoRuns();
    // The second session's point file damaged.
    const std::string unpacked = narrow(unzipToTempFolder(wide(package)));
    ASSERT_FALSE(unpacked.empty());
    // The file opens with the text of an SQLite header and goes on with one repeated byte, so
    // SQLite cannot read it as a database. As the folder is zipped again afterwards, the archive
    // itself is in order and the trouble shows only when the session's points are read.
    testenv::writeFile(unpacked + "/sess_1.db", "SQLite format 3" + std::string(4096, '\x5A'));
    const std::string damaged = m_out + "/damaged.lqzx";
    zqZipWriter_C* w = nullptr;
    ASSERT_EQ(createZip(&w, wide(damaged).GetString()), 0);
    // Puts each file back under its bare name, so the new archive has the same flat layout as the
    // folder it was unpacked to.
    for (const auto& e : fs::directory_iterator(unpacked))
        zipAddFile(w, wide(e.path().filename().string()).GetString(), wide(e.path().string()).GetString());
    closeZip(w);
    fs::remove_all(unpacked);
    useFreshWorkspace();

    BusyWitness_S witness;
    // Chooser and analyser share one witness, so its list keeps the order of events: first the
    // depth at the chooser, then the depth at each analysis.
    witness.busyDepth = &m_ui.busyDepth;
    m_ui.chooser.witness = &witness;
    m_analyser.witness = &witness;
    CExchangeImport import(sessions(), &tracks(), m_analyser, m_geo);
    const size_t said = testenv::testGuiServices().messages().size();
    ASSERT_TRUE(import.importFile(wide(damaged), m_ui));
    // Two entries and not three: the damaged session is turned away before it gets to the
    // analyser.
    EXPECT_EQ(witness.seen, (std::vector<int>{0, 1})) << "not over the chooser, over the analysis";
    EXPECT_EQ(m_ui.busyDepth, 0);
    EXPECT_EQ(countSessions(), 1);
    const std::vector<CString> messages = testenv::testGuiServices().messages();
    ASSERT_EQ(messages.size(), said + 1);
    const std::wstring end = messages.back().str();
    // The start and the end of the message are checked separately, because the part between them
    // names the session.
    EXPECT_EQ(end.rfind(L"These sessions of the package were left out: ", 0), 0u) << narrow(messages.back());
    EXPECT_TRUE(end.ends_with(L" (its point file in the package is damaged).")) << narrow(messages.back());
}

TEST_F(ExchangePackageTest, AZipSlipPackageWritesNothingOutsideItsFolder)
{
    SessList_S a;
    a.startTime = 1700000000;
    addSession(a, sessionstest::northPath(25.0, 25.01, 121.0, 10));
    const std::string payload = m_out + "/payload.txt";
    testenv::writeFile(payload, "x");
    const std::string hostile = m_out + "/hostile.lqzx";
    // Three ways to point out of the target folder: up with forward slashes, up with backslashes,
    // and an absolute path. Backslashes are ordinary characters in a file name on this platform,
    // so an importer that treats them as separators has to check after that step.
    writeHostileZip(hostile, payload, {L"../escaped_a.txt", L"..\\..\\escaped_b.txt", L"/tmp/escaped_c.txt"});
    const auto before = tempEntries();

    CExchangeImport import(sessions(), &tracks(), m_analyser, m_geo);
    EXPECT_FALSE(import.importFile(wide(hostile), m_ui));
    expectNothingEscaped();
    // Asked for separately because expectNothingEscaped() walks the test's temporary home, while
    // this absolute path names a place of its own.
    EXPECT_FALSE(fs::exists("/tmp/escaped_c.txt"));
    EXPECT_EQ(tempEntries(), before);
    EXPECT_EQ(countSessions(), 1);
}

// Old track packages: the sport project and the session stores side by side.
class ExchangeLqzTest : public sporttest::SportTest
{
protected:
    void SetUp() override
    {
        SportTest::SetUp();
        installSportLapAnalysis();
        // Judged in a zone without daylight saving, so the rows do not depend on the machine.
        setSportZoneProvider([](const CSportTrack&) { return std::string("UTC"); });
        // The sport layer counts the zone as a bias with the opposite sign of the session rows:
        // -120 here has to arrive as timezone 120 in each imported row.
        setNewTrackTimeZone(-120, L"");
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(wide(m_workspace));
        // Comes after the workspace location is set, because the list store takes its folder from
        // there.
        CSessListDb::getInstance()->initPath();
        m_data = testenv::makeTempDir("data");
        // The catalogue is written before the three track stores are pointed at the folder, so
        // they find its tracks when they look there.
        testcat::writeCatalogue(m_data, testcat::tenTracks());
        CTrackMapDb::getInstance().rootAt(wide(m_data));
        CLocalTrackDb::getInstance().rootAt(wide(m_data));
        CTrackBoundaryDb::getInstance()->reRoot(wide(m_data));
        m_out = testenv::makeTempDir("lqz");
    }
    // Stores, project manager and zone settings are shared by the whole test program, so what
    // SetUp() changed is put back here. The tracks are let go before the project manager is
    // closed, and the base class comes last.
    void TearDown() override
    {
        CSessListDb::getInstance()->setCurSession(0);
        setSportZoneProvider(nullptr);
        setNewTrackTimeZone(0, L"");
        setSportLapModelFactory(nullptr);
        m_tracks.clear();
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }

    // n points one second apart heading north-east from (lat, lon).
    static std::vector<sporttest::Pt> pathFrom(double lat, double lon, int n, int64_t startUnix)
    {
        std::vector<sporttest::Pt> out;
        // Pt takes longitude before latitude. With (47.0, 8.0) and 40 points the last one, i = 39,
        // lies at latitude 47.00195 and longitude 8.0039, with altitude 139 and speed 79. Each
        // value grows with i, so a swapped or lost point shows.
        for (int i = 0; i < n; ++i)
            out.push_back(
                {lon + i * 1e-4, lat + i * 5e-5, 100.0 + i, sporttest::fileTime(startUnix + i), 40.0 + i});
        return out;
    }

    CSportTrack* ownedTrack(CSportUser* owner, const std::vector<sporttest::Pt>& points)
    {
        // Named as the sport layer names track files, which user.txt's readers look for.
        const std::string name = sporttest::uniqueName("ExTrackFile");
        makeTrackDb(name, points);
        hxlDoc_C* db = CSportTrack::openTrackDb(wide(name));
        utList_C lines;
        // A file that did not open or holds no line gives nullptr. Callers must check for it
        // before they use the track.
        if (!db || db->listLines(lines, nullptr, true) < 1)
            return nullptr;
        return createTrackFromLine(static_cast<hxlLine_C*>(lines.headPosition()->item), owner, wide(name), 1,
                                   0);
    }

    // Track databases stay open under their names for the whole test program, and an import
    // skips a folder whose new name is already open: every import here gets names no earlier
    // test used, past those the sport layer's own tests take.
    bool importLqz(CExchangeImport& import, const std::string& zip)
    {
        // Static, so the count lasts over the tests of one program run. If an import ends with
        // TrackFile_104, the next call first fills the project folder with 1 to 104, and the new
        // names start at 105. Folders that exist already are left as they are.
        static int used = 100;
        for (int k = 1; k <= used; ++k)
            fs::create_directories(m_projects + "/TrackFile_" + std::to_string(k));
        const bool ok = import.importFile(wide(zip), m_ui);
        for (const auto& e : fs::directory_iterator(m_projects))
        {
            const std::string name = e.path().filename().string();
            // The ten characters of "TrackFile_" are skipped and the rest is read as a number. A
            // name without digits there gives 0, which cannot lower the count.
            if (name.rfind("TrackFile_", 0) == 0)
                used = std::max(used, std::atoi(name.c_str() + 10));
        }
        return ok;
    }

    int usersNamed(const wchar_t* name, const wchar_t* device = nullptr)
    {
        int n = 0;
        // Adds 1 for each match. Without a device the name alone decides; with one, both must fit.
        for (CSportUser* u : CSportProjMgr::getInstance()->users())
            n += u->getName() == name && (!device || u->getDeviceName() == device);
        return n;
    }

    static SessList_S row(int id)
    {
        SessList_S s;
        CSessListDb::getInstance()->querySessionById(id, &s);
        return s;
    }

    static std::vector<WayPoint_S> points(int id)
    {
        CSessDb db(id, L"");
        // The buffer is sized by the count and then cut to what the query really returned, so if
        // the two differ the caller sees the smaller size.
        std::vector<WayPoint_S> out(static_cast<size_t>(db.countWayPoints()));
        out.resize(static_cast<size_t>(db.queryAllWayPoints(out.data(), static_cast<int>(out.size()))));
        return out;
    }

    std::string m_workspace;
    std::string m_data;
    std::string m_out;
    CGeoCalc m_geo;
    RecordingAnalyser m_analyser;
    FakeUi m_ui;
};

// Four tracks cover the cases: a catalogue track nearby, a user's own track nearby, no track
// nearby, and an owner without a name. Their start times differ, which is how the rows are
// recognised later.
TEST_F(ExchangeLqzTest, TracksBecomeSessionsWithTheirOwnersPointsAndNearestTracks)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* rider = mgr->createUser(L"Rider", true);
    rider->setDeviceName(L"LT-1");
    CSportUser* nameless = mgr->createUser(L"", false);
    // Near the catalogue's track Alpha, near a user track, and out at sea through longitude 0.
    const int64_t t0 = 1700000000;
    CSportTrack* official = ownedTrack(rider, pathFrom(25.0, 121.0, 30, t0));
    CSportTrack* user = ownedTrack(rider, pathFrom(47.0, 8.0, 40, t0 + 3600));
    // Longitude starts at exactly 0.0 and grows, so the western bound of this track's box is 0.
    // That brings about the unset centre checked further down.
    CSportTrack* none = ownedTrack(rider, pathFrom(-10.0, 0.0, 20, t0 + 7200));
    CSportTrack* anonymous = ownedTrack(nameless, pathFrom(-20.0, -30.0, 10, t0 + 9000));
    ASSERT_TRUE(official && user && none && anonymous);
    LocalTrack_S near;
    near.trackType = TRACK_USER;
    near.status = 1;
    near.fName = L"*Hill Climb";
    // The box reaches 0.01 degrees to each side of (47.0, 8.0). The 40 points of the second track
    // end at 47.00195, 8.0039, so the whole ride lies inside it.
    near.minBoundaryLat = 46.99;
    near.maxBoundaryLat = 47.01;
    near.minBoundaryLon = 7.99;
    near.maxBoundaryLon = 8.01;
    near.lat1 = 47.0;
    near.lon1 = 8.0;
    ASSERT_GT(CLocalTrackDb::getInstance().addTrack(&near), 0);
    const std::string zip = m_out + "/tracks.lqz";
    ASSERT_TRUE(exportTrackPackage(wide(zip), {official->getLineObject(), user->getLineObject(),
                                               none->getLineObject(), anonymous->getLineObject()}));
    // Rider is unknown where the package arrives.
    mgr->removeUser(rider);
    // With both owners gone, a Rider found after the import must have been made from the package
    // and cannot be left over from the setup.
    mgr->removeUser(nameless);
    const auto before = tempEntries();

    CExchangeImport import(CSessListDb::getInstance(), &CLocalTrackDb::getInstance(), m_analyser, m_geo);
    m_ui.answerRaceType = 3;
    ASSERT_TRUE(importLqz(import, zip));
    EXPECT_EQ(tempEntries(), before);
    // One question serves the whole package, and its answer is stored in each of the four rows.
    EXPECT_EQ(m_ui.raceQuestions, 1);
    EXPECT_EQ(m_ui.busyDepth, 0);
    EXPECT_FALSE(m_ui.progress.empty());
    // One Rider for three tracks, and the Guest every import makes, active.
    EXPECT_EQ(usersNamed(L"Rider", L"LT-1"), 1);
    EXPECT_EQ(usersNamed(L"Guest", L"==**"), 1);
    // The owner without a name is not created as a user; its session gets "--" as the driver
    // instead.
    EXPECT_EQ(usersNamed(L""), 0);
    ASSERT_TRUE(mgr->getActiveUser());
    EXPECT_EQ(mgr->getActiveUser()->getName(), L"Guest");

    ASSERT_EQ(CSessListDb::getInstance()->countAllSessions(), 4);
    std::vector<SessList_S> rows(4);
    CSessListDb::getInstance()->queryAllSessions(rows.data(), 4);
    // Keyed by start time because the test does not rely on the order or the ids in which the
    // tracks were imported. Four keys from four rows also prove that no start was stored twice.
    std::map<int32_t, SessList_S> byStart;
    for (const SessList_S& r : rows)
        byStart[r.startTime] = r;
    ASSERT_EQ(byStart.size(), 4u);
    for (const auto& [start, r] : byStart)
    {
        EXPECT_EQ(r.raceType, 3);
        EXPECT_EQ(r.timezone, 120);
        EXPECT_EQ(r.dragType, -1);
        EXPECT_EQ(r.nHz, 10);
        EXPECT_EQ(r.userName, L"--");
        EXPECT_EQ(r.startDateTime, formatSessStartDateTime(start, 120));
    }
    const SessList_S& atAlpha = byStart.at(static_cast<int32_t>(t0));
    const SessList_S& atHill = byStart.at(static_cast<int32_t>(t0 + 3600));
    const SessList_S& atSea = byStart.at(static_cast<int32_t>(t0 + 7200));
    const SessList_S& nobody = byStart.at(static_cast<int32_t>(t0 + 9000));
    EXPECT_EQ(atAlpha.driver, L"Rider");
    EXPECT_EQ(nobody.driver, L"--");
    // A catalogue track is referred to by its number, here 1. A user's own track leaves mapId at 0
    // and is known by its name alone, star included.
    EXPECT_EQ(atAlpha.mapId, 1);
    EXPECT_EQ(atAlpha.sName, L"Alpha");
    EXPECT_EQ(atHill.mapId, 0);
    EXPECT_EQ(atHill.sName, L"*Hill Climb");
    EXPECT_EQ(atSea.sName, L"");
    // Only sessions with a track are analysed; the last one is current either way.
    EXPECT_EQ(std::set<int>(m_analyser.ids.begin(), m_analyser.ids.end()),
              (std::set<int>{atAlpha.id, atHill.id}));
    // The set above would hide a repeat; the plain count shows that neither session was analysed
    // twice.
    EXPECT_EQ(m_analyser.ids.size(), 2u);
    ASSERT_TRUE(CSessListDb::getInstance()->getCurSession());
    EXPECT_EQ(CSessListDb::getInstance()->getCurSession()->id,
              std::max({atAlpha.id, atHill.id, atSea.id, nobody.id}));

    // A box with a bound of exactly 0 leaves the centre unset.
    EXPECT_DOUBLE_EQ(atSea.centerLat, 0);
    EXPECT_DOUBLE_EQ(atSea.centerLon, 0);
    const std::vector<WayPoint_S> pts = points(atHill.id);
    ASSERT_EQ(pts.size(), 40u);
    // Latitude and longitude both grow along the path, so the first and last points are the
    // corners of the box and their mean is its centre: 47.000975 and 8.00195.
    EXPECT_NEAR(atHill.centerLat, (pts.front().lat + pts.back().lat) / 2, 1e-12);
    EXPECT_NEAR(atHill.centerLon, (pts.front().lon + pts.back().lon) / 2, 1e-12);
    double maxLat = 0, minLat = 0, maxLon = 0, minLon = 0;
    CSessDb(atHill.id, L"").getBoundary(&maxLat, &minLat, &maxLon, &minLon);
    EXPECT_DOUBLE_EQ(minLat, pts.front().lat);
    EXPECT_DOUBLE_EQ(maxLon, pts.back().lon);
    // Sums the steps with the same CGeoCalc the import was given. Point distances are running
    // totals from the start, so the first is 0 and each later one adds the step from its
    // predecessor.
    double run = 0;
    for (size_t i = 0; i < pts.size(); ++i)
    {
        const WayPoint_S& p = pts[i];
        EXPECT_EQ(p.id, static_cast<int>(i + 1));
        EXPECT_EQ(p.rcr[0], 'T');
        EXPECT_EQ(p.time, t0 + 3600 + static_cast<int>(i));
        EXPECT_EQ(p.ms, 0);
        EXPECT_DOUBLE_EQ(p.speed, 40.0 + static_cast<double>(i));
        EXPECT_NEAR(p.altitude, 100.0 + static_cast<double>(i), 1e-3);
        if (i > 0)
            run += m_geo.ecefDistance(pts[i - 1].lat, pts[i - 1].lon, p.lat, p.lon);
        EXPECT_NEAR(p.distance, run, 1e-12) << i;
        // The heading of a point looks ahead to the next one, and the last has none and gets 0.
        // Note the argument order: bearingDeg takes longitude first, ecefDistance above takes
        // latitude first.
        const double heading =
            i + 1 < pts.size() ? bearingDeg(p.lon, p.lat, pts[i + 1].lon, pts[i + 1].lat) : 0.0;
        EXPECT_NEAR(p.heading, heading, 1e-9) << i;
    }
    EXPECT_EQ(pts.front().distance, 0);
    EXPECT_EQ(pts.back().heading, 0);

    // The same file again: every session twice, Rider still once, another Guest.
    const size_t said = testenv::testGuiServices().messages().size();
    EXPECT_TRUE(importLqz(import, zip));
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 8);
    EXPECT_EQ(testenv::testGuiServices().messages().size(), said);
    // A known Rider is used again instead of being created a second time, while the Guest is made
    // anew, so the counts go to 1 and 2.
    EXPECT_EQ(usersNamed(L"Rider"), 1);
    EXPECT_EQ(usersNamed(L"Guest", L"==**"), 2);
}

// Shows the order of the steps: the package's users are created before the race type is asked and
// the Guest after it. A cancel at the question therefore leaves Ann but no Guest and no session.
TEST_F(ExchangeLqzTest, ACancelledRaceTypeKeepsTheNewUsersAndAddsNoSession)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* ann = mgr->createUser(L"Ann", true);
    ann->setDeviceName(L"LT-9");
    CSportTrack* track = ownedTrack(ann, pathFrom(25.0, 121.0, 10, 1700000000));
    const std::string zip = m_out + "/ann.lqz";
    ASSERT_TRUE(exportTrackPackage(wide(zip), {track->getLineObject()}));
    mgr->removeUser(ann);
    const auto before = tempEntries();

    CExchangeImport import(CSessListDb::getInstance(), &CLocalTrackDb::getInstance(), m_analyser, m_geo);
    m_ui.raceOk = false;
    EXPECT_FALSE(importLqz(import, zip));
    EXPECT_EQ(usersNamed(L"Ann", L"LT-9"), 1);
    EXPECT_EQ(usersNamed(L"Guest"), 0);
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);
    EXPECT_EQ(tempEntries(), before);
    // Without the local track store the import does not start.
    CExchangeImport noTracks(CSessListDb::getInstance(), nullptr, m_analyser, m_geo);
    // Allowed again, so that the refusal below can come only from the absent track store. The
    // question count staying at 1 shows that the import stopped before asking.
    m_ui.raceOk = true;
    EXPECT_FALSE(importLqz(noTracks, zip));
    EXPECT_EQ(m_ui.raceQuestions, 1);
}

TEST_F(ExchangeLqzTest, AZipSlipTrackPackageWritesNothingOutsideItsFolder)
{
    const std::string payload = m_out + "/payload.txt";
    testenv::writeFile(payload, "x");
    const std::string zip = m_out + "/evil.lqz";
    // Besides plain climbs, one entry starts in a folder named like a track folder and climbs out
    // from there, so looking at the first part of a name is not enough. A user.txt is included as
    // well, though its content is just "x".
    writeHostileZip(
        zip, payload,
        {L"..\\..\\escaped_a.txt", L"../escaped_b.txt", L"TrackFile_1\\..\\..\\escaped_c.txt", L"user.txt"});
    const auto before = tempEntries();
    CExchangeImport import(CSessListDb::getInstance(), &CLocalTrackDb::getInstance(), m_analyser, m_geo);
    EXPECT_FALSE(importLqz(import, zip));
    expectNothingEscaped();
    EXPECT_EQ(tempEntries(), before);
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);
}

// A track package that cannot be unpacked whole is said before anything is asked or made.
TEST_F(ExchangeLqzTest, AFileThatIsNoWholeTrackPackageIsSaidBeforeTheRaceTypeIsAsked)
{
    // An entry of bytes deflate cannot shrink, one of them changed half way through the file.
    std::string noise(20000, '\0');
    // A fixed formula instead of random numbers, so the archive is the same on each run. Only the
    // low byte is kept: i = 0 gives 0 and i = 1 gives 187.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string source = m_out + "/user.txt";
    testenv::writeFile(source, noise);
    const std::string whole = m_out + "/whole.lqz";
    zqZipWriter_C* w = nullptr;
    ASSERT_EQ(createZip(&w, wide(whole).GetString()), 0);
    zipAddFile(w, L"user.txt", wide(source).GetString());
    closeZip(w);
    std::string damaged = testenv::readAll(whole);
    // The XOR with a mask that is not 0 is certain to change the byte. The data takes up nearly
    // the whole archive, so its middle falls inside the packed entry and not in the headers, and
    // the zip still looks sound from outside.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);

    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {{"no zip", "not a zip"}, {"empty", ""}, {"damaged entry", damaged}};
    CExchangeImport import(CSessListDb::getInstance(), &CLocalTrackDb::getInstance(), m_analyser, m_geo);
    for (const auto& c : cases)
    {
        // The same path is written over for each case, so the name has no part in the result; only
        // the bytes differ.
        const std::string zip = m_out + "/rides.lqz";
        testenv::writeFile(zip, c.bytes);
        // Both counts are taken anew for each case, so each must add exactly one message and no
        // question by itself.
        const int asked = m_ui.raceQuestions;
        const size_t said = testenv::testGuiServices().messages().size();
        EXPECT_FALSE(importLqz(import, zip)) << c.what;
        EXPECT_EQ(m_ui.raceQuestions, asked) << c.what;
        const std::vector<CString> messages = testenv::testGuiServices().messages();
        ASSERT_EQ(messages.size(), said + 1) << c.what;
        EXPECT_NE(messages.back().Find(L"is not a whole session or track package"), -1) << narrow(messages.back());
    }
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);
}

// The bias is given to the track and again to sessionStartTime(), so it cancels out and the UTC
// start remains. Only the daylight flag moves the result, by 3600 seconds.
TEST_F(ExchangeLqzTest, StartTimeIsTheUtcStartPlusAnHourWithTheDaylightFlag)
{
    const int64_t start = 1700000000;
    CSportTrack* track = makeTrack(sporttest::uniqueName("zone"), pathFrom(47.0, 8.0, 5, start));
    ASSERT_TRUE(track->computeStatistics());
    // The hour does not depend on the size or sign of the bias: 300 and -570 with the flag both
    // give 1700003600, while 0, 300 and 720 without it stay at 1700000000.
    const struct
    {
        int bias;
        bool daylight;
        int32_t startTime;
    } cases[] = {
        {0, false, 1700000000},  {-60, false, 1700000000}, {-60, true, 1700003600},  {300, false, 1700000000},
        {300, true, 1700003600}, {-570, true, 1700003600}, {720, false, 1700000000},
    };
    for (const auto& c : cases)
    {
        track->setTimeZone(c.bias, c.daylight, L"");
        EXPECT_EQ(CExchangeImport::sessionStartTime(track->getStartEndTime(true).start, c.bias), c.startTime)
            << c.bias << " " << c.daylight;
    }
    // Before 1970 (and at its very start) there is no start time.
    CSportTrack* old = makeTrack(sporttest::uniqueName("old"), pathFrom(47.0, 8.0, 5, -86400));
    ASSERT_TRUE(old->computeStatistics());
    old->setTimeZone(-60, false, L"");
    EXPECT_EQ(CExchangeImport::sessionStartTime(old->getStartEndTime(true).start, -60), 0);
    EXPECT_EQ(CExchangeImport::sessionStartTime(sporttest::fileTime(0), 0), 0);
}

TEST_F(ExchangeLqzTest, ADragTrackKeepsItsDeviceModelAndOnlyTheFirstFourCodesNameThePointFile)
{
    CSportUser* rider = CSportProjMgr::getInstance()->createUser(L"Rider", true);
    std::vector<const hxlLine_C*> lines;
    // One code that has a name and one that has none. Both must survive in the row's devModel, but
    // only the first may put a name into the point file.
    const int models[] = {2, 5};
    for (int i = 0; i < 2; ++i)
    {
        CSportTrack* track = ownedTrack(rider, pathFrom(25.0, 121.0, 10, 1700000000 + 3600 * i));
        ASSERT_TRUE(track);
        track->setDeviceModel(models[i]);
        lines.push_back(track->getLineObject());
    }
    const std::string zip = m_out + "/drag.lqz";
    ASSERT_TRUE(exportTrackPackage(wide(zip), lines));
    CExchangeImport import(CSessListDb::getInstance(), &CLocalTrackDb::getInstance(), m_analyser, m_geo);
    m_ui.answerRaceType = 4;
    ASSERT_TRUE(importLqz(import, zip));
    std::vector<SessList_S> rows(2);
    ASSERT_EQ(CSessListDb::getInstance()->countAllSessions(), 2);
    CSessListDb::getInstance()->queryAllSessions(rows.data(), 2);
    std::map<int, std::string> modelOf;
    for (const SessList_S& r : rows)
    {
        EXPECT_EQ(r.raceType, 4);
        // Opens the session's file with SQLite directly and reads the stored value itself, without
        // going through the classes under test.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(narrow(sessDbPath(wide(m_workspace), r.id)).c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM info WHERE name='model';", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        // The text belongs to the statement and is gone once that is finalized, so it is copied
        // into the map first. A NULL column counts as an empty string.
        const auto* text = static_cast<const void*>(sqlite3_column_text(stmt, 0));
        modelOf[r.devModel] = text ? static_cast<const char*>(text) : "";
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    EXPECT_EQ(modelOf, (std::map<int, std::string>{{2, "VX-K3100P2"}, {5, ""}}));
}

// Three rides at the catalogue's track Alpha in an old track package: each becomes a session
// that is analysed before it counts, so the import stores each whole or not at all.
class WholeLqzTest : public ExchangeLqzTest
{
protected:
    // Gives an empty string when a track or the package could not be made; callers check for that
    // before they import. The rides share one place and differ in their start, an hour apart.
    std::string threeRides()
    {
        CSportUser* rider = CSportProjMgr::getInstance()->createUser(L"Rider", true);
        std::vector<const hxlLine_C*> lines;
        for (int k = 0; k < 3; ++k)
        {
            CSportTrack* track = ownedTrack(rider, pathFrom(25.0, 121.0, 30, kStart + 3600 * k));
            if (!track)
                return std::string();
            lines.push_back(track->getLineObject());
        }
        const std::string zip = m_out + "/rides.lqz";
        return exportTrackPackage(wide(zip), lines) ? zip : std::string();
    }

    // The starts of the sessions listed, in order, each session checked to hold its points.
    std::vector<int32_t> listedWhole()
    {
        // The count is held at 0 or above before it becomes a size, since a negative number would
        // turn into a huge one.
        const int n = CSessListDb::getInstance()->countAllSessions();
        std::vector<SessList_S> rows(static_cast<size_t>(std::max(n, 0)));
        if (n > 0)
            CSessListDb::getInstance()->queryAllSessions(rows.data(), n);
        std::vector<int32_t> starts;
        for (const SessList_S& r : rows)
        {
            EXPECT_EQ(points(r.id).size(), 30u) << "session " << r.id;
            EXPECT_EQ(r.mapId, 1) << "session " << r.id;
            starts.push_back(r.startTime);
        }
        std::sort(starts.begin(), starts.end());
        // The list of unfinished imports must be empty too, so this may be called only once an
        // import has ended or recovery has run, not while a mark is expected.
        EXPECT_TRUE(CSessListDb::getInstance()->queryUnfinishedImports().empty());
        return starts;
    }

    static constexpr int64_t kStart = 1700000000;
};

// The same promise as for session packages, here on the way through track packages: a failed
// analysis takes its own session back and ends the import, and what was complete before stays.
TEST_F(WholeLqzTest, AnAnalysisThatCannotBeStoredStopsTheImportNamingTheSessionAndKeepsNoHalfSession)
{
    const std::string zip = threeRides();
    ASSERT_FALSE(zip.empty());
    StoppingAnalyser analyser;
    analyser.failAt = 2;
    CExchangeImport import(CSessListDb::getInstance(), &CLocalTrackDb::getInstance(), analyser, m_geo);
    const size_t said = testenv::testGuiServices().messages().size();
    ASSERT_TRUE(importLqz(import, zip)) << "the first ride is kept";
    const std::vector<int32_t> kept = listedWhole();
    ASSERT_EQ(kept.size(), 1u) << "the second went, the third never came";
    ASSERT_EQ(analyser.ids.size(), 2u);
    // The second id belongs to the refused ride; the row is gone from the list, and its point file
    // must be gone as well.
    EXPECT_FALSE(fs::exists(narrow(sessDbPath(wide(m_workspace), analyser.ids[1]))));
    const std::vector<CString> messages = testenv::testGuiServices().messages();
    ASSERT_EQ(messages.size(), said + 1);
    EXPECT_EQ(messages.back().Find(L"The session of "), 0) << narrow(messages.back());
    EXPECT_NE(messages.back().Find(L"could not be stored"), -1) << narrow(messages.back());

    // Put right, the package brings all three in: the first is then there twice.
    analyser.failAt = 0;
    ASSERT_TRUE(importLqz(import, zip));
    const std::vector<int32_t> all = listedWhole();
    ASSERT_EQ(all.size(), 4u);
    // Four sessions with three different starts: the ride kept from the first attempt is there
    // twice, the other two once each. Nothing is matched against what was imported earlier.
    EXPECT_EQ(std::count(all.begin(), all.end(), kept[0]), 2);
    EXPECT_EQ(std::set<int32_t>(all.begin(), all.end()).size(), 3u);
    EXPECT_EQ(testenv::testGuiServices().messages().size(), said + 1);
}

// Killed inside the second ride's analysis: its row and points stay marked, the next start's
// recovery removes them, and the package then brings the rest in whole.
TEST_F(WholeLqzTest, AKilledImportIsRemovedAtTheNextStartAndThePackageThenBringsTheRest)
{
    const std::string zip = threeRides();
    ASSERT_FALSE(zip.empty());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        StoppingAnalyser analyser;
        analyser.killAt = 2;
        CExchangeImport import(CSessListDb::getInstance(), &CLocalTrackDb::getInstance(), analyser, m_geo);
        // The count of used folder names that importLqz() raises here is the child's copy and ends
        // with it; the parent goes on with its own.
        importLqz(import, zip);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import reached the second analysis";
    const std::vector<int> marked = CSessListDb::getInstance()->queryUnfinishedImports();
    // The mark is read before recovery runs. It shows that the second ride had its row and its
    // point file when the process ended and had not yet been counted as finished.
    ASSERT_EQ(marked.size(), 1u);
    ASSERT_TRUE(fs::exists(narrow(sessDbPath(wide(m_workspace), marked[0])))) << "its points were in";

    CImportRecovery recovery(*CSessListDb::getInstance());
    EXPECT_EQ(recovery.run(), 1);
    EXPECT_FALSE(fs::exists(narrow(sessDbPath(wide(m_workspace), marked[0]))));
    // Called only now, after recovery, because listedWhole() also demands that no mark is left.
    // The ride that was finished before the stop must still be there.
    const std::vector<int32_t> kept = listedWhole();
    ASSERT_EQ(kept.size(), 1u);

    StoppingAnalyser analyser;
    CExchangeImport import(CSessListDb::getInstance(), &CLocalTrackDb::getInstance(), analyser, m_geo);
    ASSERT_TRUE(importLqz(import, zip));
    // The whole package is gone through again, including the ride that was kept, so the analyser
    // is called three times and not two.
    EXPECT_EQ(analyser.ids.size(), 3u);
    const std::vector<int32_t> all = listedWhole();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(std::count(all.begin(), all.end(), kept[0]), 2);
    EXPECT_EQ(std::set<int32_t>(all.begin(), all.end()).size(), 3u);
}
