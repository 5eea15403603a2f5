// Users of the sport index: profile fields, the active user, queries and the user's tracks.

#include "SportFixture.h"

#include "SportProjMgr.h"
#include "SportUser.h"

#include "hxlPOI.h"

using namespace sporttest;

namespace
{
// Fixture for tests that go through the one shared project manager. Each test starts from a closed
// manager, because the teardown drops the tracks first, as they point to the manager's users, then
// closes the manager, and leaves the base fixture to the end.
struct SportUserTest : SportTest
{
    void TearDown() override
    {
        m_tracks.clear();
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }

    // Counts by the field text and not by isActive(), so a flag left set on a former active user
    // is noticed.
    static int activeInStore()
    {
        int n = 0;
        for (CSportUser* u : CSportProjMgr::getInstance()->users())
            n += u->getFieldText(L"ActiveUser") == L"1" ? 1 : 0;
        return n;
    }

    // The list holds untyped pointers, so the cast is valid just for lists of users. getNext()
    // also moves the position on, which ends the loop.
    static std::vector<std::wstring> names(utList_C& list)
    {
        std::vector<std::wstring> out;
        for (utListNode_S* pos = list.headPosition(); pos;)
            out.push_back(static_cast<CSportUser*>(list.getNext(pos))->getName().str());
        return out;
    }
};
} // namespace

TEST_F(SportUserTest, QueryIsACaseSensitiveSubstringAndDeviceNamesFindTheFirst)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* canyon = mgr->createUser(L"Canyon", false);
    mgr->createUser(L"CANYON", false);
    CSportUser* ocean = mgr->createUser(L"Ocean", false);
    ASSERT_TRUE(canyon && ocean);
    utList_C list;
    // "Canyon" and "Ocean" contain "an"; "CANYON" differs in case and is left out.
    EXPECT_EQ(mgr->queryUsers(L"an", list), 2);
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"Canyon", L"Ocean"}));
    utList_C all;
    EXPECT_EQ(mgr->queryUsers(nullptr, all), 3);
    // An empty text matches everyone, as null does. The result is the length of the whole list, 3
    // + 3, not the number added by this call.
    EXPECT_EQ(mgr->queryUsers(L"", all), 6); // appends

    canyon->setDeviceName(L"LT-1");
    ocean->setDeviceName(L"LT-1");
    ocean->setDeviceName(nullptr); // ignored
    EXPECT_EQ(mgr->findUserByDeviceName(L"LT-1"), canyon);
    EXPECT_EQ(mgr->findUserByDeviceName(L"lt-1"), nullptr);
    // Builds the users from the store again, so the checks below go by name and no longer use the
    // earlier pointers.
    mgr->loadUsers();
    ASSERT_EQ(mgr->users().size(), 3u);
    EXPECT_EQ(mgr->findUserByDeviceName(L"LT-1")->getName(), L"Canyon");
}

TEST_F(SportUserTest, ExactlyOneUserIsActiveInTheStore)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* a = mgr->createUser(L"A", true);
    // Creating a second active user takes the flag away from the first.
    CSportUser* b = mgr->createUser(L"B", true);
    CSportUser* c = mgr->createUser(L"C", false);
    EXPECT_EQ(mgr->getActiveUser(), b);
    EXPECT_EQ(activeInStore(), 1);
    EXPECT_EQ(b->getFieldText(L"ActiveUser"), L"1");
    mgr->setActiveUser(c);
    EXPECT_EQ(activeInStore(), 1);
    EXPECT_TRUE(c->isActive());
    EXPECT_FALSE(a->isActive() || b->isActive());
    // Removing the active user leaves none active; the next choice makes one again.
    EXPECT_EQ(mgr->removeUser(c), 0);
    EXPECT_EQ(mgr->getActiveUser(), nullptr);
    EXPECT_EQ(mgr->users().size(), 2u);
    EXPECT_EQ(activeInStore(), 0);
    mgr->createUser(L"D", true);
    EXPECT_EQ(activeInStore(), 1);
    // Shows that the choice is restored from the stored field.
    mgr->loadUsers();
    ASSERT_TRUE(mgr->getActiveUser());
    EXPECT_EQ(mgr->getActiveUser()->getName(), L"D");
}

TEST_F(SportUserTest, ProfileFieldsAsStoredAndReadBack)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* u = mgr->createUser(L"Rider", false);
    u->setWeight(72.5);
    u->setHeight(181.9);
    u->setBirth(1990, 7, 14);
    u->setGender(true);
    EXPECT_EQ(u->getFieldText(L"FieldWeight"), L"72.500000");
    EXPECT_EQ(u->getFieldText(L"FieldGender"), L"ValueFemale");
    EXPECT_EQ(u->getFieldText(L"FieldBirth"), L"1990 7 14");
    // A user with no gender at all, and one whose gender text is empty.
    CSportUser* none = mgr->createUser(L"NoGender", false);
    CSportUser* empty = mgr->createUser(L"EmptyGender", false);
    // These values go straight into the store, past the user objects, and are read by the
    // loadUsers() below.
    hxlCreateValue(getHxlLib().getDoc(), L"", empty->getPOI(), getUserField(L"FieldGender"));
    hxlCreateValue(getHxlLib().getDoc(), L"1985", none->getPOI(), getUserField(L"FieldBirth"));
    hxlCreateValue(getHxlLib().getDoc(), L"secret", none->getPOI(), getUserField(L"FieldPassword"));

    mgr->loadUsers();
    std::map<std::wstring, CSportUser*> by;
    for (CSportUser* user : mgr->users())
        by[user->getName().str()] = user;
    // Weight and height lose their decimals when loaded, cut off and not rounded: 72.5 gives 72
    // and 181.9 gives 181.
    EXPECT_EQ(by[L"Rider"]->getWeight(), 72);
    EXPECT_EQ(by[L"Rider"]->getHeight(), 181);
    EXPECT_EQ(by[L"Rider"]->getGender(), 1);
    int y = 0, m = 0, d = 0;
    by[L"Rider"]->getBirth(y, m, d);
    // Packs the date into one number: 1990 * 10000 + 7 * 100 + 14.
    EXPECT_EQ(y * 10000 + m * 100 + d, 19900714);
    EXPECT_EQ(by[L"NoGender"]->getGender(), 0);
    // An empty gender text reads as 1, the same as female, whereas a missing field reads as 0.
    EXPECT_EQ(by[L"EmptyGender"]->getGender(), 1);
    by[L"NoGender"]->getBirth(y, m, d);
    // A birth text with a year alone gives month and day 0. The variables still held 7 and 14, so
    // this also shows that they are overwritten.
    EXPECT_EQ(y * 10000 + m * 100 + d, 19850000);
    EXPECT_EQ(by[L"NoGender"]->getPassword(), L"secret");
}

TEST_F(SportUserTest, TrackQueriesSortFilterAndAppend)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* u = mgr->createUser(L"Rider", true);
    // Three tracks out of start order: 2023-11-14, 2023-11-16 and 2023-11-15 (UTC).
    struct Day
    {
        int64_t unix;
        const wchar_t* sport;
    } days[] = {{1700000000, L"Cycling"}, {1700170000, L"Running"}, {1700085000, L"Cycling"}};
    std::vector<CSportTrack*> made;
    for (const Day& day : days)
    {
        hxlLine_C* line = storedLine(L"t");
        // The time is split into two 32-bit halves, with the lower one printed as signed, the form
        // in which the start time field is stored.
        const uint64_t t = static_cast<uint64_t>(fileTime(day.unix));
        CString text;
        text.Format(L"%d %d", static_cast<int>(t >> 32), static_cast<int>(static_cast<uint32_t>(t)));
        hxlCreateValue(m_index, text.GetString(), line, getTrackField(L"FieldStartTime"));
        hxlCreateValue(m_index, day.sport, line, getTrackField(L"SportType"));
        // The fixture owns the track and the user gets a bare pointer. The fields are written
        // before, so that the track finds them when it is built.
        m_tracks.push_back(std::make_unique<CSportTrack>(line, u, u->getPOIId()));
        made.push_back(m_tracks.back().get());
        u->addTrack(made.back());
    }
    utList_C list;
    list.addTail(nullptr); // what the caller held before stays
    EXPECT_EQ(u->queryTracks(nullptr, list, false), 4);
    std::vector<void*> order;
    for (utListNode_S* pos = list.headPosition(); pos;)
        order.push_back(list.getNext(pos));
    // The new tracks come in order of their start, the 14th, 15th and 16th, behind the entry that
    // was there before, which the sort does not move.
    EXPECT_EQ(order, (std::vector<void*>{nullptr, made[0], made[2], made[1]}));

    TrackFilter_S filter;
    // Both end days count in full: the track of the 16th starts at 21:26 UTC and is still within
    // the range.
    filter.byRange = true;
    filter.fromYear = 2023, filter.fromMonth = 11, filter.fromDay = 15;
    filter.toYear = 2023, filter.toMonth = 11, filter.toDay = 16;
    utList_C range;
    EXPECT_EQ(u->queryTracks(&filter, range, false), 2);
    // Filters combine, so a track must lie in the range and on the day.
    filter.byDate = true;
    filter.year = 2023, filter.month = 11, filter.day = 16;
    utList_C both;
    EXPECT_EQ(u->queryTracks(&filter, both, false), 1);
    EXPECT_EQ(both.headPosition()->item, made[1]);
    TrackFilter_S sport;
    // Filtering by sport with no sport chosen matches nothing, rather than everything.
    sport.bySportType = true;
    utList_C none;
    EXPECT_EQ(u->queryTracks(&sport, none, false), 0);
    // Index 0 is cycling, the sport of two of the three tracks.
    sport.sportTypes[0] = true;
    utList_C cycling;
    EXPECT_EQ(u->queryTracks(&sport, cycling, false), 2);

    // Takes the track off the user's list; the object itself lives on in the fixture.
    u->removeTrack(made[2]);
    utList_C rest;
    EXPECT_EQ(u->queryTracks(nullptr, rest, false), 2);
}

TEST_F(SportUserTest, TrackFromALineOfATrackDatabase)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* u = mgr->createUser(L"Owner", true);
    // Set before the track is created, which copies this zone into its fields.
    setNewTrackTimeZone(-60, L"W. Europe Standard Time");
    const std::string name = uniqueName("fromline");
    makeTrackDb(name, samplePoints(5));
    hxlDoc_C* trackDb = CSportTrack::openTrackDb(CString(plat::utf8ToWide(name)));
    ASSERT_TRUE(trackDb);
    utList_C lines;
    ASSERT_EQ(trackDb->listLines(lines, nullptr, true), 1);
    auto* line = static_cast<hxlLine_C*>(lines.headPosition()->item);

    // The 4 is the racing type, stored as "DragRacing", and the 2 is the device model.
    CSportTrack* track = createTrackFromLine(line, u, CString(plat::utf8ToWide(name)), 4, 2);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->getOwner(), u);
    EXPECT_EQ(u->tracks().size(), 1u);
    hxlLine_C* stored = track->getStoredLine();
    EXPECT_EQ(stored->getType(), getTrackType());
    EXPECT_EQ(std::wstring(line->getName()), std::wstring(stored->getName()));
    // The local variable has the same name as the fixture's helper, so the helper must be called
    // through this.
    EXPECT_EQ(this->stored(stored, L"RacingType"), L"DragRacing");
    EXPECT_EQ(this->stored(stored, L"DeviceModel"), L"2");
    EXPECT_EQ(this->stored(stored, L"FieldTrackFile"), plat::utf8ToWide(name));
    EXPECT_EQ(this->stored(stored, L"FieldUserID"), std::to_wstring(u->getPOIId()));
    EXPECT_EQ(this->stored(stored, L"FieldTimeZone"), L"-60");
    EXPECT_EQ(this->stored(stored, L"FieldTimeZoneString"), L"W. Europe Standard Time");
    EXPECT_EQ(this->stored(stored, L"UsedBcn"), L"");
    // Two placeholder points stand in for the real ones, which stay in the track database.
    ASSERT_TRUE(stored->getFirstWayPoint());
    EXPECT_DOUBLE_EQ(stored->getFirstWayPoint()->getLongitude(), 10);
    EXPECT_DOUBLE_EQ(stored->getLastWayPoint()->getLatitude(), 20);
    int count = 0;
    // Five points, not the two placeholders, so they were read from the track database named in
    // the track's file field.
    track->getPoints(count);
    EXPECT_EQ(count, 5);
}
