/*
 * Runs the condition store against real SQLite files and checks its default rows, name parsing,
 * searches and failure handling. The store is one instance for the whole process, so tests get
 * their isolation by pointing it at their own temporary folder through store(). Rows are read back
 * with all() and joined by names(), which lets one string comparison check both content and order.
 * Where the file itself matters, a separate raw connection prepares or inspects it.
 */
#include "ConditionDb.h"

#include "EnvDbFixture.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace
{
class ConditionDbTest : public testing::Test
{
protected:
    void SetUp() override { m_folder = testenv::makeTempDir("cond"); }

    // Rows written before the store first sees the file.
    void seed(const std::string& sql)
    {
        // Call this before store(): the CREATE TABLE has no IF NOT EXISTS, so it needs a file in
        // which the store has not yet made its table.
        envtest::RawDb raw(file());
        raw.exec(
            "CREATE TABLE Condition(id INTEGER PRIMARY KEY AUTOINCREMENT,conditionId INTEGER,uid INTEGER,"
            "type INTEGER,unit INTEGER,name TEXT,v1 DOUBLE,v2 DOUBLE,v3 DOUBLE);");
        raw.exec(sql);
    }
    CConditionDb* store()
    {
        // The instance keeps the folder it was last given. A test that changes m_folder must call
        // store() again for the change to take effect.
        CConditionDb* db = CConditionDb::getInstance();
        db->reRoot(CString(plat::utf8ToWide(m_folder)));
        return db;
    }
    std::vector<Condition_S> all(CConditionDb* db)
    {
        // The count sizes the buffer and the query's return value then trims it to the rows really
        // delivered.
        std::vector<Condition_S> rows(static_cast<size_t>(db->countConditions()));
        rows.resize(static_cast<size_t>(db->queryAllConditions(rows.data(), static_cast<int>(rows.size()))));
        return rows;
    }
    std::string file() const { return m_folder + "/local_env.db"; }

    std::string m_folder;
};

std::wstring names(const std::vector<Condition_S>& rows)
{
    std::wstring out;
    for (const Condition_S& c : rows)
        out += c.name.str() + L";";
    return out;
}
} // namespace

TEST_F(ConditionDbTest, FirstUseCreatesTheFileInTheAppDataFolder)
{
    // Nothing re-roots the store here: getting the instance must be enough for the file to exist
    // in the default folder.
    CConditionDb::getInstance();
    EXPECT_TRUE(std::filesystem::is_regular_file(plat::localAppDataFolder() + "/Lapmira/local_env.db"));
}

TEST_F(ConditionDbTest, FreshFileHoldsDefaultsThenPresetsInOrder)
{
    CConditionDb* db = store();
    const std::vector<Condition_S> rows = all(db);
    ASSERT_EQ(22u, rows.size());
    EXPECT_EQ(L"0-60 km/h;0-100 km/h;0-160 km/h;100-200 km/h;200-300 km/h;100-0 km/h;0-30 mph;0-60 mph;"
              L"0-100 mph;100 m;200 m;400 m;1000 m;1 mile (5280 ft);1/2 mile (2640 ft);1/4 mile (1320 ft);"
              L"1/8 mile (660 ft);1/16 mile (330 ft);60 ft;Christmas Tree;0-100-0 km/h;0-60-0 mph;",
              names(rows));
    struct Want
    {
        size_t index;
        int type, unit;
        double v1, v2;
    };
    // Values are metric whatever the unit: unit 1 only marks names in mph, miles or feet. So 30
    // mph is stored as 48.28032 km/h, one mile as 1609.344 metres and 60 ft as 18.288. The index
    // counts from 0 and the id from 1, so index 3 is the row with id 4.
    const Want wants[] = {{3, 0, 0, 100, 200},     {5, 0, 0, 100, 0},      {6, 0, 1, 0, 48.28032},
                          {13, 1, 1, 0, 1609.344}, {18, 1, 1, 0, 18.288},  {19, 3, 1, 0, 402.336},
                          {20, 2, 0, 0, 100},      {21, 2, 1, 0, 96.56064}};
    for (const Want& w : wants)
    {
        const Condition_S& c = rows[w.index];
        EXPECT_EQ(w.type, c.type) << w.index;
        EXPECT_EQ(w.unit, c.unit) << w.index;
        EXPECT_DOUBLE_EQ(w.v1, c.v1) << w.index;
        EXPECT_DOUBLE_EQ(w.v2, c.v2) << w.index;
        EXPECT_EQ(static_cast<int>(w.index) + 1, c.id);
        EXPECT_EQ(0, c.conditionId + c.uid);
        EXPECT_EQ(0.0, c.v3);
    }
    // A second preparation of the same file adds nothing.
    db->addDefaultConditions();
    EXPECT_EQ(22, db->countConditions());
}

TEST_F(ConditionDbTest, PresetsAreAddedOnlyWhereMissing)
{
    seed(
        "INSERT INTO Condition(conditionId,uid,type,unit,name,v1,v2,v3) VALUES(0,0,0,0,'0-50 km/h',0,50,0);");
    // A file that already has a row gets none of the 19 defaults, only the three presets after
    // them.
    EXPECT_EQ(L"0-50 km/h;Christmas Tree;0-100-0 km/h;0-60-0 mph;", names(all(store())));

    m_folder = testenv::makeTempDir("cond");
    seed("INSERT INTO Condition(conditionId,uid,type,unit,name,v1,v2,v3) VALUES(0,0,2,1,'0-60-0 "
         "mph',0,96.56064,0);");
    // The two round trips are not decided separately: with 0-60-0 mph present, 0-100-0 km/h is not
    // added either.
    EXPECT_EQ(L"0-60-0 mph;Christmas Tree;", names(all(store())));
}

TEST(ConditionNameParse, FormsOfConditionNames)
{
    struct Case
    {
        const wchar_t* name;
        bool stored;
        int type, unit;
        double v1, v2;
    };
    // A single number is the upper value, with v1 set to 0; two numbers fill v1 and v2, and a
    // third part makes it type 2. Miles per hour and feet are divided by their factors, so 60 mph
    // gives about 96.56 km/h. The unit needs a space before it and a number before that, which is
    // why "60km/h" and " m" fail.
    const Case cases[] = {
        {L"0-60 km/h", true, 0, 0, 0, 60},
        {L"100-0 km/h", true, 0, 0, 100, 0},
        {L"10-0 km/h", true, 0, 0, 10, 0},
        {L"80 km/h", true, 0, 0, 0, 80},
        {L"0-200-0 km/h", true, 2, 0, 0, 200},
        {L"0-60 mph", true, 0, 1, 0, 60 / 0.621371192},
        {L"0-30 mph", true, 0, 1, 0, 30 / 0.621371192},
        {L"0-60-0 mph", true, 2, 1, 0, 60 / 0.621371192},
        {L"20-5 mph", true, 0, 1, 20 / 0.621371192, 5 / 0.621371192},
        {L"400 m", true, 1, 0, 0, 400},
        {L"60 ft", true, 1, 1, 0, 60 / 3.2808399},
        {L"12.5 m", true, 1, 0, 0, 12.5},
        {L"60km/h", false, 0, 0, 0, 0},
        {L" m", false, 0, 0, 0, 0},
        {L" mph", false, 0, 0, 0, 0},
        {L"Christmas Tree", false, 0, 0, 0, 0},
        {L"", false, 0, 0, 0, 0},
    };
    for (const Case& k : cases)
    {
        Condition_S c;
        // Starting from -1 shows that the parser writes v1 itself, also where the expected value
        // is 0.
        c.v1 = -1;
        ASSERT_EQ(k.stored, CConditionDb::parseConditionName(k.name, &c)) << k.name;
        if (!k.stored)
            continue;
        EXPECT_EQ(k.type, c.type) << k.name;
        EXPECT_EQ(k.unit, c.unit) << k.name;
        EXPECT_DOUBLE_EQ(k.v1, c.v1) << k.name;
        EXPECT_DOUBLE_EQ(k.v2, c.v2) << k.name;
        EXPECT_EQ(CString(k.name), c.name);
    }
    // The parsed 30 mph differs slightly from the exact default row.
    Condition_S c;
    CConditionDb::parseConditionName(L"0-30 mph", &c);
    // Stored values from a default row and from a parsed name therefore need a tolerance when
    // compared.
    EXPECT_NE(48.28032, c.v2);
    EXPECT_NEAR(48.28032, c.v2, 1e-6);
}

TEST_F(ConditionDbTest, AddByNameStoresParsedRowOrNothing)
{
    CConditionDb* db = store();
    EXPECT_FALSE(db->existsConditionName(L"0-200-0 km/h"));
    EXPECT_TRUE(db->addConditionByName(L"0-200-0 km/h"));
    EXPECT_FALSE(db->addConditionByName(L"60km/h"));
    EXPECT_EQ(23, db->countConditions());

    Condition_S c;
    ASSERT_TRUE(db->queryConditionByName(L"0-200-0 km/h", &c));
    // Id 23 follows directly on the 22 rows of a fresh file.
    EXPECT_EQ(23, c.id);
    EXPECT_EQ(2, c.type);
    EXPECT_EQ(200.0, c.v2);
    EXPECT_FALSE(db->queryConditionByName(L"no such", &c));
    // The row exists, but without a place to put it the query reports failure.
    EXPECT_FALSE(db->queryConditionByName(L"400 m", nullptr));

    // A name is a value, never SQL.
    EXPECT_TRUE(db->addConditionByName(L"1' OR '1'='1 m"));
    EXPECT_TRUE(db->existsConditionName(L"1' OR '1'='1 m"));
    EXPECT_EQ(24, db->countConditions());
}

TEST_F(ConditionDbTest, ThreadsAddingTheSameNamesStoreEachOnce)
{
    CConditionDb* db = store();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([db] {
            for (int v = 1; v <= 8; ++v)
            {
                CString name;
                // Multiples of 7 from 7 to 56 match none of the default names. Each of the 32
                // calls must return true, also when another thread has stored the name first, yet
                // only 8 rows may be added.
                name.Format(L"0-%d km/h", v * 7);
                EXPECT_TRUE(db->addConditionByName(name));
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(22 + 8, db->countConditions());
}

TEST_F(ConditionDbTest, SpeedRangeSearchFollowsDirection)
{
    CConditionDb* db = store();
    db->addConditionByName(L"80-20 km/h");
    db->addConditionByName(L"60-0 km/h");
    db->addConditionByName(L"150-0 km/h");

    // Checks on every search that the counting and the fetching query agree.
    auto search = [&](int unit, double a, double b) {
        std::vector<Condition_S> rows(static_cast<size_t>(db->countSpeedConditionsInRange(unit, a, b)));
        EXPECT_EQ(static_cast<int>(rows.size()),
                  db->querySpeedConditionsInRange(unit, a, b, rows.data(), static_cast<int>(rows.size())));
        return names(rows);
    };
    // The order of the bounds picks the direction: 100 to 0 finds only braking ranges inside it,
    // so 150-0 is left out, and round trips never appear. Braking rows come with the highest start
    // first, even though 150-0 was added last.
    EXPECT_EQ(L"100-0 km/h;80-20 km/h;60-0 km/h;", search(0, 100, 0));
    EXPECT_EQ(L"0-60 km/h;0-100 km/h;", search(0, 0, 100));
    EXPECT_EQ(L"0-60 km/h;0-100 km/h;0-160 km/h;100-200 km/h;", search(0, 0, 200));
    EXPECT_EQ(L"150-0 km/h;100-0 km/h;80-20 km/h;60-0 km/h;", search(0, 200, 0));
    // The bounds are in km/h for mph rows too: 0-60 mph ends at 96.56 and fits below 100, while
    // 0-100 mph ends at about 160.9 and does not.
    EXPECT_EQ(L"0-30 mph;0-60 mph;", search(1, 0, 100));
    EXPECT_EQ(L"", search(1, 100, 0));
}

TEST_F(ConditionDbTest, TypeAndDistanceListsInTheirOrders)
{
    CConditionDb* db = store();
    std::vector<Condition_S> rows(32);
    // The limit is in metres for both units, so 500 admits the quarter mile at 402.336 but not the
    // half mile at 804.672. The fourth argument selects the order, 0 for falling and 1 for rising;
    // the last is the buffer's capacity.
    int n = db->queryDistanceConditionsUpTo(1, 500, rows.data(), 0, 32);
    ASSERT_EQ(db->countDistanceConditionsUpTo(1, 500), n);
    rows.resize(static_cast<size_t>(n));
    EXPECT_EQ(L"1/4 mile (1320 ft);1/8 mile (660 ft);1/16 mile (330 ft);60 ft;", names(rows));

    rows.assign(32, Condition_S());
    rows.resize(static_cast<size_t>(db->queryDistanceConditionsUpTo(0, 400, rows.data(), 1, 32)));
    // The limit is inclusive, so 400 m is in the list.
    EXPECT_EQ(L"100 m;200 m;400 m;", names(rows));

    rows.assign(32, Condition_S());
    rows.resize(static_cast<size_t>(db->queryConditionsOfType(0, rows.data(), 0, 32)));
    ASSERT_EQ(static_cast<size_t>(db->countConditionsOfType(0)), rows.size());
    // Falling order applies within a unit: km/h rows still come before mph rows. Rows are ordered
    // by v1 and then v2, which puts 100-200 before 100-0.
    EXPECT_EQ(
        L"200-300 km/h;100-200 km/h;100-0 km/h;0-160 km/h;0-100 km/h;0-60 km/h;0-100 mph;0-60 mph;0-30 mph;",
        names(rows));

    // The bound stops a list that has grown since it was counted.
    rows.assign(2, Condition_S());
    EXPECT_EQ(2, db->queryConditionsOfType(0, rows.data(), 1, 2));
    EXPECT_EQ(L"0-60 km/h;0-100 km/h;", names(rows));
    EXPECT_EQ(0, db->queryAllConditions(nullptr));
}

TEST_F(ConditionDbTest, SetV1ChangesOneRow)
{
    CConditionDb* db = store();
    // Id 4 is 100-200 km/h in a fresh file. Id 0 matches no row, and that counts as failure.
    EXPECT_TRUE(db->setConditionV1(4, 90.5));
    EXPECT_FALSE(db->setConditionV1(0, 1));
    envtest::RawDb raw(file());
    EXPECT_EQ("90.5", raw.text("SELECT v1 FROM Condition WHERE id=4;"));
    EXPECT_EQ(1, raw.count("SELECT COUNT(*) FROM Condition WHERE v1=90.5;"));
}

TEST_F(ConditionDbTest, OpenFailureIsLoggedAndReturnsEmpty)
{
    // The capture must exist before the store is re-rooted, or the message could be missed.
    testenv::DebugLogCapture log;
    // A file stands where the folder should be, so the database cannot be created.
    const std::string blocker = m_folder + "/file";
    // SQLite writes the file only when something is stored, so the table is what makes the blocker
    // real.
    envtest::RawDb(blocker).exec("CREATE TABLE x(a);");
    CConditionDb* db = CConditionDb::getInstance();
    // The instance stays on this unusable path after the test; tests that go through store() move
    // it away again.
    db->reRoot(CString(plat::utf8ToWide(blocker + "/sub")));
    EXPECT_EQ(0, db->countConditions());
    EXPECT_FALSE(db->existsConditionName(L"400 m"));
    EXPECT_FALSE(db->addConditionByName(L"400 m"));
    EXPECT_NE(std::wstring::npos, log.text().find(L"[CConditionDb::openDb] err: "));
    EXPECT_TRUE(log.endsWith(L"\n"));
}
