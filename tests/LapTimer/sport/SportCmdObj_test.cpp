// The sport layer's command objects: their journal lines, what their bodies change, and the
// tables the start-up registers.

#include "SportFixture.h"

#include "ProfileCmdObj.h"
#include "SportProjMgr.h"
#include "SportUser.h"
#include "ToolCmdObj.h"
#include "TrackCmdObj.h"

#include "CmdRegistry.h"
#include "RegistrySetting.h"
#include "UndoObj.h"
#include "UnitSetting.h"
#include "hxlNotifyRegistry.h"
#include "hxlPOI.h"
#include "support/Files.h"
#include "support/OwnProcess.h"

#include <fstream>

using namespace sporttest;

namespace
{
std::string utf16Line(const std::wstring& text)
{
    return plat::wideToUtf16le(text);
}
} // namespace

TEST(ToolCmdObj, JournalLineStoredOptionsAndReplay)
{
    testenv::inOwnProcess([] {
        const std::string dir = testenv::makeTempDir();
        const std::string callLog = dir + "/cmdLog.cmd";
        getCmdRegistry()->open(plat::utf8ToWide(callLog).c_str(), nullptr);
        std::vector<uint16_t> switched;
        toolCmdObj_C::setLanguageSwitcher([&](uint16_t id) { switched.push_back(id); });

        ToolOptions_S options;
        options.unit = 1;
        options.latLngFormat = 0;
        options.separateTrackInterval = 30;
        options.displayLanguage = 1033;
        options.chinaMap = true;
        CmdResult* r = toolCmdObj_C::getInstance()->sendToolOptions(options);
        EXPECT_EQ(r->code, 1);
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
        toolCmdObj_C::getInstance()->sendToolOptions(options);
        const std::wstring second =
            L"toolOptions( { \"displayLanguage\" : \"1033\" , \"separateTrackInterval\" : \"30\" } );\r\r\n";
        EXPECT_EQ(testenv::readAll(callLog), "\xFF\xFE" + utf16Line(line) + utf16Line(second));
        EXPECT_EQ(CRegistrySetting::g_GetDistanceUnit(), 2);
        EXPECT_EQ(CRegistrySetting::g_GetLatLongUnit(), 2);
        EXPECT_EQ(switched.size(), 1u);

        // Replaying the first line brings back every journalled option.
        const std::string replay = dir + "/replay.cmd";
        std::ofstream(replay, std::ios::binary) << "\xFF\xFE" + utf16Line(line);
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
struct SportCmdTest : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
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
        getAppNotifyRegistry().unsubscribe(m_nSubscriber);
        setSportTrackMaker(nullptr);
        m_tracks.clear();
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }
    int m_nSubscriber = 0;
    std::vector<SportUserNotify_S> m_userNotes;
    int m_nSelections = 0;
};
} // namespace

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
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(first->getFieldText(L"ActiveUser"), L"0");
    EXPECT_EQ(second->getFieldText(L"ActiveUser"), L"1");

    // Without a project nothing is made; the result says so, also to the journal.
    getHxlLib().CloseActiveProject(true);
    r = profile->addNewUser(L"LT-9", L"Lee");
    EXPECT_EQ(r->code, 2);
    EXPECT_EQ(profile->m_pLastUser, nullptr);
    EXPECT_EQ(getCmdRegistry()->result().code, 2);
    EXPECT_EQ(m_userNotes.size(), 2u);
}

TEST_F(SportCmdTest, TheStartUpRegistersNineCommandsThatDispatchByName)
{
    RegisterCmdTable();
    RegisterCmdTable();
    const size_t usersBefore = CSportProjMgr::getInstance()->users().size();
    for (const wchar_t* name : {L"profileAddNewUser", L"profileRemoveUser", L"profileUpdateUserData"})
    {
        zqJsonValue_C args(jsonObject);
        EXPECT_TRUE(getCmdRegistry()->dispatch(name, &args)) << name;
    }
    EXPECT_EQ(CSportProjMgr::getInstance()->users().size(), usersBefore);

    zqJsonValue_C none(jsonObject);
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"undo", &none));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"redo", &none));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"mergeTrack", &none));
    EXPECT_EQ(getCmdRegistry()->result().value.toString(true), L" { \"return\" : \"false\" } ");
    zqJsonValue_C split(jsonObject);
    split.addMember(L"wayPointId", new zqJsonValue_C(999999));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"splitTrack", &split));
    EXPECT_EQ(getCmdRegistry()->result().code, 2);
    zqJsonValue_C move(jsonObject);
    move.addMember(L"objectType", new zqJsonValue_C(L"Waypoint"));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"moveObject", &move));
    zqJsonValue_C tool(jsonObject);
    tool.addMember(L"unit", new zqJsonValue_C(L"metric"));
    EXPECT_TRUE(getCmdRegistry()->dispatch(L"toolOptions", &tool));
}

TEST_F(SportCmdTest, TrackCommandsOnARealProject)
{
    setSportTrackMaker(createTrackFromLine);
    CSportTrack* track = makeTrack(uniqueName("cmdsplit"), samplePoints(40));
    hxlLine_C* line = track->getLineObject();
    ASSERT_TRUE(line);
    hxlWayPoint_C* middle = line->getFirstWayPoint();
    for (int i = 0; i < 20; ++i)
        middle = middle->nextPoint();

    CmdResult* r = trackCmdObj_C::getInstance()->splitTrack(middle);
    EXPECT_EQ(r->code, 1);
    EXPECT_EQ(track->getSplitTracks().size(), 1u);
    EXPECT_EQ(m_nSelections, 1);
    // A split cannot be undone.
    EXPECT_EQ(undoHistorySize(), 0);
    trackCmdObj_C::getInstance()->registerCommands();
    zqJsonValue_C none(jsonObject);
    ASSERT_TRUE(getCmdRegistry()->dispatch(L"undo", &none));
    // The undo body's own result (it never becomes the journal's last result).
    EXPECT_EQ(undoLastAction()->code, 0);
    EXPECT_EQ(getCmdRegistry()->result().code, 1);

    r = trackCmdObj_C::getInstance()->mergeTrack(nullptr, {});
    EXPECT_EQ(r->code, 2);
    EXPECT_STREQ(r->value.member(L"return")->getString(), L"false");

    // Moving a point of interest of the project; a line is journalled but not moved.
    hxlType_C* type = getHxlLib().findOrCreateType(hxlLib_C::kindPOI, L"Spot");
    hxlPOI_C* poi =
        hxlCreatePOI(m_index, L"spot", type, zqIntPoint_C(1, 1), zqGeoPoint_C(8, 47, 400), nullptr, false);
    ASSERT_TRUE(poi);
    zqJsonValue_C move(jsonObject);
    move.addMember(L"objectType", new zqJsonValue_C(L"placemark"));
    move.addMember(L"objectId", new zqJsonValue_C(static_cast<long long>(poi->getId())));
    auto* coord = new zqJsonValue_C(jsonObject);
    coord->addMember(L"lat", new zqJsonValue_C(47.5));
    coord->addMember(L"lng", new zqJsonValue_C(8.25));
    move.addMember(L"coord", coord);
    trackCmdObj_C::getInstance()->registerCommands();
    ASSERT_TRUE(getCmdRegistry()->dispatch(L"moveObject", &move));
    EXPECT_EQ(getCmdRegistry()->result().code, 1);
    EXPECT_DOUBLE_EQ(poi->getLatitude(), 47.5);
    EXPECT_DOUBLE_EQ(poi->getLongitude(), 8.25);
    EXPECT_DOUBLE_EQ(poi->getAltitude(), 0);

    r = trackCmdObj_C::getInstance()->moveObject(track->getStoredLine(), zqGeoPoint_C(1, 2, 3), m_index);
    EXPECT_EQ(r->code, 0);
}
