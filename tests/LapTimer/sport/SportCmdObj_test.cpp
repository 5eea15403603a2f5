// The sport layer's command objects: their journal lines, what their bodies change, and the
// tables the start-up registers.

#include "SportFixture.h"

#include "PrjCmdObj.h"
#include "ProfileCmdObj.h"
#include "SportProjMgr.h"
#include "SportTrackPackage.h"
#include "SportUser.h"
#include "ToolCmdObj.h"
#include "TrackCmdObj.h"

#include "CmdRegistry.h"
#include "RegistrySetting.h"
#include "UndoObj.h"
#include "UnitSetting.h"
#include "hxlNotifyRegistry.h"
#include "hxlPOI.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/OwnProcess.h"

#include <fstream>

using namespace sporttest;

namespace
{
// Gives the text as UTF-16LE bytes without a byte order mark. The journal has the mark once, at
// its start, so the tests put it in front of the first line only.
std::string utf16Line(const std::wstring& text)
{
    return plat::wideToUtf16le(text);
}
} // namespace

// Sends two sets of options and then replays the first line. Each send is checked three ways: the
// bytes added to the journal, the stored settings, and the calls of the language callback. The
// journal and the settings are reached through process-wide functions, so the body runs in a
// process of its own.
TEST(ToolCmdObj, JournalLineStoredOptionsAndReplay)
{
    testenv::inOwnProcess([] {
        const std::string dir = testenv::makeTempDir();
        const std::string callLog = dir + "/cmdLog.cmd";
        getCmdRegistry()->open(plat::utf8ToWide(callLog).c_str(), nullptr);
        std::vector<uint16_t> switched;
        // The same list serves both sends, so its size at the end counts the language switches of
        // the two together.
        const auto recordSwitch = [&](uint16_t id) { switched.push_back(id); };

        ToolOptions_S options;
        options.unit = 1;
        options.latLngFormat = 0;
        options.separateTrackInterval = 30;
        options.displayLanguage = 1033;
        options.chinaMap = true;
        CmdResult* r = toolCmdObj_C::getInstance()->sendToolOptions(options, recordSwitch);
        EXPECT_EQ(r->code, 1);
        // Unit 1 is journalled as a word and format 0 as "dms", while the two numbers become
        // strings. chinaMap is set above but has no member in the line.
        const std::wstring line = L"toolOptions( { \"displayLanguage\" : \"1033\" , \"latlng\" : \"dms\" , "
                                  L"\"separateTrackInterval\" : \"30\" , \"unit\" : \"imperial\" } );\r\r\n";
        EXPECT_EQ(testenv::readAll(callLog), "\xFF\xFE" + utf16Line(line));
        EXPECT_EQ(CRegistrySetting::g_GetDistanceUnit(), 1);
        EXPECT_EQ(CRegistrySetting::g_GetLatLongUnit(), 0);
        EXPECT_EQ(CRegistrySetting::g_GetSeparateTrackMinute(), 30);
        EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 1033);
        EXPECT_EQ(getUnitSetting()->m_nDistanceUnit, 1);
        EXPECT_EQ(switched, std::vector<uint16_t>{1033});

        // Unit and format 2: stored, not journalled; the language is already the stored one.
        options.unit = 2;
        options.latLngFormat = 2;
        toolCmdObj_C::getInstance()->sendToolOptions(options, recordSwitch);
        const std::wstring second =
            L"toolOptions( { \"displayLanguage\" : \"1033\" , \"separateTrackInterval\" : \"30\" } );\r\r\n";
        EXPECT_EQ(testenv::readAll(callLog), "\xFF\xFE" + utf16Line(line) + utf16Line(second));
        EXPECT_EQ(CRegistrySetting::g_GetDistanceUnit(), 2);
        EXPECT_EQ(CRegistrySetting::g_GetLatLongUnit(), 2);
        EXPECT_EQ(switched.size(), 1u);

        // Replaying the first line brings back every journalled option.
        const std::string replay = dir + "/replay.cmd";
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before the replay reads it.
        std::ofstream(replay, std::ios::binary) << "\xFF\xFE" + utf16Line(line);
        // Both values are moved away from those in the line, 30 to 5 and 1033 to 1031, so that
        // finding them restored proves the replay ran the command. The unit is already different,
        // being 2 since the second send.
        CRegistrySetting::g_SetSeparateTrackMinute(5);
        CRegistrySetting::g_SetDisplayLanguage(1031);
        toolCmdObj_C::getInstance()->registerCommands();
        getCmdRegistry()->replay(plat::utf8ToWide(replay).c_str());
        EXPECT_EQ(CRegistrySetting::g_GetDistanceUnit(), 1);
        EXPECT_EQ(CRegistrySetting::g_GetSeparateTrackMinute(), 30);
        EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 1033);
    });
}

namespace
{
// Listens to the application's notifications while a test runs, so that tests can check what a
// command announced as well as what it returned.
struct SportCmdTest : SportTest
{
    void SetUp() override
    {
        // A fatal failure in the base returns only from the base's SetUp. The subscription below
        // is still made, and TearDown has one to drop.
        SportTest::SetUp();
        // The lambda captures nothing; the fixture reaches it through the last argument of
        // subscribe and comes back as self.
        m_nSubscriber = getAppNotifyRegistry().subscribe(
            [](int, unsigned code, void* data, void* self) {
                auto* t = static_cast<SportCmdTest*>(self);
                if (code == NOTIFY_USER_CHANGED)
                    t->m_userNotes.push_back(*static_cast<SportUserNotify_S*>(data));
                else if (code == NOTIFY_SESSION_SELECTED)
                    ++t->m_nSelections;
                return 0;
            },
            this);
    }
    void TearDown() override
    {
        // The order matters: the subscription goes first, so closing the project cannot call into
        // a fixture being taken down. The tracks go next, while the project that holds their lines
        // is still open.
        getAppNotifyRegistry().unsubscribe(m_nSubscriber);
        m_tracks.clear();
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }
    int m_nSubscriber = 0;
    // Copies of the notices in order of arrival. The user inside each is still a plain pointer
    // into the project.
    std::vector<SportUserNotify_S> m_userNotes;
    int m_nSelections = 0;
};
} // namespace

// The first argument is the device name, the second the user's name. A taken user name is no
// obstacle: the second call makes another user and takes the active flag from the first.
TEST_F(SportCmdTest, AddNewUserMakesAnActiveUserEvenForATakenName)
{
    CProfileCmdObj* profile = CProfileCmdObj::getInstance();
    CmdResult* r = profile->addNewUser(L"LT-7", L"Kim");
    ASSERT_EQ(r->code, 1);
    CSportUser* first = profile->m_pLastUser;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getDeviceName(), L"LT-7");
    EXPECT_EQ(first->getFieldText(L"FieldDeviceName"), L"LT-7");
    EXPECT_EQ(CSportProjMgr::getInstance()->getActiveUser(), first);
    ASSERT_EQ(m_userNotes.size(), 1u);
    EXPECT_EQ(m_userNotes[0].kind, 0);
    EXPECT_EQ(m_userNotes[0].user, first);

    profile->addNewUser(L"LT-8", L"Kim");
    CSportUser* second = profile->m_pLastUser;
    // Comparing the pointers shows that a new user was made and the existing Kim was not handed
    // back.
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(first->getFieldText(L"ActiveUser"), L"0");
    EXPECT_EQ(second->getFieldText(L"ActiveUser"), L"1");

    // Without a project nothing is made; the result says so, also to the journal.
    getHxlLib().CloseActiveProject(true);
    r = profile->addNewUser(L"LT-9", L"Lee");
    EXPECT_EQ(r->code, 2);
    // Not the second Kim: a failed call clears the pointer and does not leave the previous user in
    // it.
    EXPECT_EQ(profile->m_pLastUser, nullptr);
    EXPECT_EQ(getCmdRegistry()->result().code, 2);
    // Still the two notices of the successful calls; the failed one announces nothing.
    EXPECT_EQ(m_userNotes.size(), 2u);
}

// A true from dispatch means only that the name is registered. The command itself may still fail,
// as splitTrack does below with code 2, so success has to be read from the registry's result.
TEST_F(SportCmdTest, TheStartUpRegistersNineCommandsThatDispatchByName)
{
    trackCmdObj_C tracks({});
    RegisterCmdTable(tracks);
    // Registering the same object again must do no harm; the dispatches below run after the
    // repeat.
    RegisterCmdTable(tracks);
    const size_t usersBefore = CSportProjMgr::getInstance()->users().size();
    for (const wchar_t* name : {L"profileAddNewUser", L"profileRemoveUser", L"profileUpdateUserData"})
    {
        zqJsonValue_C args(jsonObject);
        EXPECT_TRUE(getCmdRegistry()->dispatch(name, &args)) << name;
    }
    // With no arguments the three profile commands are found but leave the number of users as it
    // was.
    EXPECT_EQ(CSportProjMgr::getInstance()->users().size(), usersBefore);

    zqJsonValue_C none(jsonObject);
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"undo", &none));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"redo", &none));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"mergeTrack", &none));
    // A merge with nothing to merge answers with the string "false", not a JSON boolean.
    EXPECT_EQ(getCmdRegistry()->result().value.toString(true), L" { \"return\" : \"false\" } ");
    zqJsonValue_C split(jsonObject);
    split.addMember(L"wayPointId", new zqJsonValue_C(999999));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"splitTrack", &split));
    EXPECT_EQ(getCmdRegistry()->result().code, 2);
    zqJsonValue_C move(jsonObject);
    move.addMember(L"objectType", new zqJsonValue_C(L"Waypoint"));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"moveObject", &move));
    zqJsonValue_C tool(jsonObject);
    // The unit travels as a word here, as it does in the journal, and not as the number
    // ToolOptions_S holds.
    tool.addMember(L"unit", new zqJsonValue_C(L"metric"));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"toolOptions", &tool));
}

// Runs split, undo, merge and move one after another on one project. The steps build on each
// other: the undo check expects the split to have been the last command with a result.
TEST_F(SportCmdTest, TrackCommandsOnARealProject)
{
    trackCmdObj_C tracks({});
    CSportTrack* track = makeTrack(uniqueName("cmdsplit"), samplePoints(40));
    hxlLine_C* line = track->getLineObject();
    ASSERT_TRUE(line);
    hxlWayPoint_C* middle = line->getFirstWayPoint();
    // Twenty steps from the first point lead to the twenty-first of 40, leaving 20 points before
    // it and 19 after, so the split falls well inside the line.
    for (int i = 0; i < 20; ++i)
        middle = middle->nextPoint();

    CmdResult* r = tracks.splitTrack(middle);
    EXPECT_EQ(r->code, 1);
    EXPECT_EQ(track->getSplitTracks().size(), 1u);
    EXPECT_EQ(m_nSelections, 1);
    // A split cannot be undone.
    EXPECT_EQ(undoHistorySize(), 0);
    // Until now the commands were called directly; dispatch finds them by name only once they are
    // registered.
    tracks.registerCommands();
    zqJsonValue_C none(jsonObject);
    ASSERT_TRUE(getCmdRegistry()->dispatch(L"undo", &none));
    // The undo body's own result (it never becomes the journal's last result).
    EXPECT_EQ(undoLastAction()->code, 0);
    EXPECT_EQ(getCmdRegistry()->result().code, 1);

    r = tracks.mergeTrack(nullptr, {});
    EXPECT_EQ(r->code, 2);
    EXPECT_STREQ(r->value.member(L"return")->getString(), L"false");

    // Moving a point of interest of the project; a line is journalled but not moved.
    hxlType_C* type = getHxlLib().findOrCreateType(hxlLib_C::kindPOI, L"Spot");
    // The geographic point takes longitude, latitude, altitude: the point starts at 8 east, 47
    // north, 400 high.
    hxlPOI_C* poi =
        hxlCreatePOI(m_index, L"spot", type, zqIntPoint_C(1, 1), zqGeoPoint_C(8, 47, 400), nullptr, false);
    ASSERT_TRUE(poi);
    zqJsonValue_C move(jsonObject);
    move.addMember(L"objectType", new zqJsonValue_C(L"placemark"));
    move.addMember(L"objectId", new zqJsonValue_C(static_cast<long long>(poi->getId())));
    // The coordinate carries no altitude. The move therefore does not keep the old 400 but sets 0,
    // as checked below.
    auto* coord = new zqJsonValue_C(jsonObject);
    coord->addMember(L"lat", new zqJsonValue_C(47.5));
    coord->addMember(L"lng", new zqJsonValue_C(8.25));
    move.addMember(L"coord", coord);
    tracks.registerCommands();
    ASSERT_TRUE(getCmdRegistry()->dispatch(L"moveObject", &move));
    EXPECT_EQ(getCmdRegistry()->result().code, 1);
    EXPECT_DOUBLE_EQ(poi->getLatitude(), 47.5);
    EXPECT_DOUBLE_EQ(poi->getLongitude(), 8.25);
    EXPECT_DOUBLE_EQ(poi->getAltitude(), 0);

    r = tracks.moveObject(track->getStoredLine(), zqGeoPoint_C(1, 2, 3), m_index);
    EXPECT_EQ(r->code, 0);
}

namespace
{
// A progress window that writes each call as a line of text. The log belongs to the test, because
// the command owns the window and the lines must outlive it.
struct ScriptedProgress : cmdProgress_V
{
    std::vector<std::wstring>* log;
    int cancelAfter;
    explicit ScriptedProgress(std::vector<std::wstring>* l, int after) : log(l), cancelAfter(after) {}
    void show(const CString& caption) override { log->push_back(L"show " + caption.str()); }
    void setText(int line, const CString& text) override
    {
        log->push_back(L"text" + std::to_wstring(line) + L" " + text.str());
    }
    void setPos(int position) override { log->push_back(L"pos " + std::to_wstring(position)); }
    // Tests first and counts down after: starting at 1, the first question is answered no and the
    // second yes.
    bool isCancelled() override { return cancelAfter-- <= 0; }
    void close() override { log->push_back(L"close"); }
};

// A map export that writes no files. Its answers depend on the arguments, so a command's result
// shows what it passed on.
struct FakeExport : projectExport_V
{
    int htmlCalls = 0;
    CString htmlFailure; // not empty: the page export fails with it
    bool kmzPacked = false;
    // The object's own address serves as a photo handle that is not null; it is only counted,
    // never read through.
    void* findPhoto(const CString& path) override { return path == L"/p/1.jpg" ? this : nullptr; }
    // Accepts a single set of arguments, so a caller passing other values gets a failure.
    bool exportKmz(int a, int b, int c) override { return a == 240 && b == 0 && c == 0; }
    bool packKmzForTracks(const CString&, const std::vector<hxlLine_C*>&, const std::vector<void*>& photos,
                          int, const std::function<bool(int, const CString&)>& progress) override
    {
        // The test gives two paths of which findPhoto knows one. Exactly one photo here means the
        // command dropped the unknown path.
        if (photos.size() != 1)
            return false;
        // A cancel at the first step skips the second, and kmzPacked becomes true only if both
        // steps were let through.
        kmzPacked = progress(50, L"half") && progress(90, L"nearly");
        return kmzPacked;
    }
    bool exportProjectHtml(const CString&, const CString&, const CString&, const std::vector<hxlLine_C*>&,
                           const std::vector<void*>&, int, CString* failure) override
    {
        ++htmlCalls;
        *failure = htmlFailure;
        return htmlFailure.IsEmpty();
    }
};
} // namespace

// Extensions are compared with their letter case: "lqz" and "htm" are exported, "LQZ" and "html"
// are refused with code 2.
TEST_F(SportCmdTest, ProjectCommandsExportOnlyTheExactExtensions)
{
    // Reads the whole list of messages each time. A size still at 1 after the second export means
    // that export showed none.
    const auto errors = [] {
        std::vector<std::wstring> texts;
        for (const CString& text : testenv::testGuiServices().messages())
            texts.push_back(text.str());
        return texts;
    };
    FakeExport fake;
    ProjectServices_S services;
    services.shutdown = [] { return 3; };
    // Held by pointer so that the test can destroy it before the end and see its commands
    // disappear. It is made before an exporter is set, and setting one later in the local services
    // does not reach it.
    auto prj = std::make_unique<prjCmdObj_C>(services);
    CSportUser* user = CSportProjMgr::getInstance()->createUser(L"Exporter", true);
    const std::string name = uniqueName("prjexport");
    makeTrackDb(name, samplePoints(10));
    hxlDoc_C* db = CSportTrack::openTrackDb(CString(plat::utf8ToWide(name)));
    utList_C lines;
    // The database is tested before the call, and exactly one line must be listed before the head
    // of the list is used.
    ASSERT_TRUE(db && db->listLines(lines, nullptr, true) == 1);
    auto* line = static_cast<hxlLine_C*>(lines.headPosition()->item);
    ASSERT_TRUE(createTrackFromLine(line, user, CString(plat::utf8ToWide(name)), 1, 0));
    const std::string dir = testenv::makeTempDir("prj");

    EXPECT_EQ(prj->doExportTrack(L"LQZ", CString(plat::utf8ToWide(dir + "/upper.LQZ")), {line})->code, 2);
    EXPECT_EQ(errors(), std::vector<std::wstring>{L"Failed to export track(s)!"});
    EXPECT_FALSE(std::filesystem::exists(dir + "/upper.LQZ"));
    EXPECT_EQ(prj->doExportTrack(L"lqz", CString(plat::utf8ToWide(dir + "/one.lqz")), {line})->code, 1);
    EXPECT_TRUE(std::filesystem::exists(dir + "/one.lqz"));
    EXPECT_EQ(errors().size(), 1u);

    // By name: ids that name no line give an empty package.
    prj->registerCommands();
    zqJsonValue_C args(jsonObject);
    args.addMember(L"ext", new zqJsonValue_C(L"lqz"));
    args.addMember(L"exportFileName", new zqJsonValue_C(plat::utf8ToWide(dir + "/none.lqz").c_str()));
    auto* ids = new zqJsonValue_C(jsonArray);
    ids->append(new zqJsonValue_C(987654));
    args.addMember(L"exportTrackIdList", ids);
    ASSERT_TRUE(getCmdRegistry()->dispatch(L"exportTrack", &args));
    EXPECT_EQ(getCmdRegistry()->result().code, 1);

    // KMZ and HTML go through the map export; a cancelled KMZ reports failure.
    services.exporter = &fake;
    std::vector<std::wstring> window;
    int cancelAfter = 1;
    // Captures by reference: each window made later logs to the same list and starts from the
    // value cancelAfter has at that moment, even though the command object already exists.
    services.progress = [&] { return std::make_unique<ScriptedProgress>(&window, cancelAfter); };
    prjCmdObj_C withExport(services);
    // With cancelAfter at 1 the step at 50 passes and is shown. The step at 90 is cancelled before
    // its text is written, so "nearly" is missing from the log, yet the window is still closed.
    CmdResult* r = withExport.exportKmz(L"/tmp/x.kmz", {line}, {L"/p/1.jpg", L"/p/unknown.jpg"}, 640);
    EXPECT_EQ(r->code, 2);
    EXPECT_FALSE(fake.kmzPacked);
    EXPECT_EQ(window,
              (std::vector<std::wstring>{L"show Generating KMZ file...", L"text1 Generating KMZ file...",
                                         L"text2 half", L"pos 50", L"close"}));
    window.clear();
    cancelAfter = 100;
    EXPECT_EQ(withExport.exportKmz(L"/tmp/x.kmz", {line}, {L"/p/1.jpg"}, 640)->code, 1);
    EXPECT_EQ(withExport.exportHtml(L"html", L"page", L"url", L"pre", {line}, {}, 0)->code, 2);
    // The wrong extension is refused before the exporter is asked.
    EXPECT_EQ(fake.htmlCalls, 0);
    EXPECT_EQ(withExport.exportHtml(L"htm", L"page", L"url", L"pre", {line}, {}, 0)->code, 1);
    EXPECT_EQ(fake.htmlCalls, 1);
    // A page that cannot be written comes back with its cause, for the window that asked to say.
    fake.htmlFailure = L"The file x.htm could not be written (the disk is full).";
    CmdResult* failed = withExport.exportHtml(L"htm", L"page", L"url", L"pre", {line}, {}, 0);
    EXPECT_EQ(failed->code, 2);
    EXPECT_EQ(cmdObj_V::failureOf(*failed), fake.htmlFailure);
    EXPECT_EQ(cmdObj_V::failureOf(getCmdRegistry()->result()), fake.htmlFailure);
    fake.htmlFailure.Empty();
    EXPECT_EQ(withExport.viewInGoogleEarth()->code, 1);

    // By name the commands reach the services of the object that registered them, until it goes.
    zqJsonValue_C none(jsonObject);
    ASSERT_TRUE(getCmdRegistry()->dispatch(L"exitProg", &none));
    // The 3 comes from the shutdown function given to prj and stays a JSON number. withExport
    // never registered its commands, so the name still leads to prj.
    EXPECT_EQ(getCmdRegistry()->result().value.toString(true), L" { \"return\" : 3 } ");
    EXPECT_EQ(prj->viewInGoogleEarth()->code, 2);
    prj.reset();
    // Destroying the object took its names out of the registry, so the dispatch now finds nothing.
    EXPECT_FALSE(getCmdRegistry()->dispatch(L"exitProg", &none));
}

// The merge shows its progress in the window of the services its track commands are made with.
TEST_F(SportCmdTest, TheTrackMergeShowsItsProgressInTheWindowOfItsServices)
{
    std::vector<std::wstring> window;
    ProjectServices_S services;
    // A count of 1000 is meant to outlast the questions a merge of 18 points asks, so it is not
    // cancelled.
    services.progress = [&] { return std::make_unique<ScriptedProgress>(&window, 1000); };
    trackCmdObj_C tracks(services);
    CSportTrack* first = makeTrack(uniqueName("cmdmergeA"), samplePoints(10, 1700000000));
    // Starts 100 seconds after the first track, whose ten points span 9 seconds, so the two do not
    // overlap in time.
    CSportTrack* second = makeTrack(uniqueName("cmdmergeB"), samplePoints(8, 1700000100));

    EXPECT_EQ(tracks.mergeTrack(nullptr, {first, second})->code, 1);
    // Fatal on failure, because the checks below index the list from both ends.
    ASSERT_GE(window.size(), 4u);
    // rfind with position 0 tests for a beginning only, so the caption may go on after these
    // words.
    EXPECT_EQ(window[0].rfind(L"show Merge Tracks...", 0), 0u);
    EXPECT_EQ(window[1], L"text1 Merge Tracks...");
    EXPECT_EQ(window[window.size() - 2], L"pos 100");
    EXPECT_EQ(window.back(), L"close");
}

// Calls the bodies directly, with no project open and mostly empty arguments. A line is expected
// from each, in the order of the calls, whether or not the command could do its work.
TEST(SportCmdJournal, EachBodyWritesItsLine)
{
    testenv::inOwnProcess([] {
        const std::string callLog = testenv::makeTempDir() + "/cmdLog.cmd";
        getCmdRegistry()->open(plat::utf8ToWide(callLog).c_str(), nullptr);
        CProfileCmdObj::getInstance()->addNewUser(L"LT-1", L"Nobody"); // no project: fails, still journalled
        // The refused extension is journalled as it was given, in capitals.
        prjCmdObj_C::doExportTrack(L"LQZ", L"f.lqz", {});
        trackCmdObj_C tracks({});
        // A null point is journalled as id 0.
        tracks.splitTrack(nullptr);
        tracks.mergeTrack(nullptr, {});
        prjCmdObj_C({}).exportHtml(L"htm", L"p.htm", L"u", L"x", {}, {L"/a.jpg"}, 0);
        std::string bytes = testenv::readAll(callLog);
        // Makes sure the two bytes of the mark are there; with fewer, the length computed below
        // would wrap round to a huge number.
        ASSERT_GE(bytes.size(), 2u);
        const std::wstring text = plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
        // Members in key order; neither name of a new user is journalled.
        EXPECT_EQ(text,
                  L"profileAddNewUser();\r\r\n"
                  L"exportTrack( { \"exportFileName\" : \"f.lqz\" , \"exportTrackIdList\" :  [  ]  , "
                  L"\"ext\" : \"LQZ\" } );\r\r\n"
                  L"splitTrack( { \"wayPointId\" : 0 } );\r\r\n"
                  L"mergeTrack( {  } );\r\r\n"
                  L"exportHtml( { \"exportFileName\" : \"p.htm\" , \"exportPhotoList\" :  [ \"/a.jpg\" ]  , "
                  L"\"exportTrackIdList\" :  [  ]  , \"ext\" : \"htm\" , \"filePrefix\" : \"x\" , "
                  L"\"htmlURL\" : \"u\" } );\r\r\n");
    });
}
