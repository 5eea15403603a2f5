/*
 * Keeps the drag conditions in one SQLite table: seeds it with defaults, turns a condition's name
 * into its figures, and adds, changes, counts and lists rows. A database call opens its own
 * connection with openDb and ends it with closeDb, so the state shared between calls is the path
 * in m_file. Statements are scoped to end before closeDb, since SQLite does not fully close a
 * connection that still has prepared statements. The list calls have counting partners with the
 * same filter, so a caller can size its array first. When the store cannot be opened, the result
 * is false or 0, the same as for no rows.
 */
#include "ConditionDb.h"

#include "StorePath.h"
#include "StoreStmt.h"

#include "DebugLog.h"
#include "LocaleScopeC.h"

#include <cwchar>
#include <string>

namespace
{
// readRow takes the columns of SELECT * by position, so a change of the order here must be made
// there too.
const char* const kCreateSql =
    "CREATE TABLE Condition(id INTEGER PRIMARY KEY AUTOINCREMENT,conditionId INTEGER,"
    "uid INTEGER,type INTEGER,unit INTEGER,name TEXT,v1 DOUBLE,v2 DOUBLE,v3 DOUBLE);";

// Holds just what differs between the defaults; fromDefault leaves the ids and v3 at 0.
struct Default_S
{
    const wchar_t* name;
    int type;
    int unit;
    double v1;
    double v2;
};

// Exact conversions: a mile is 1609.344 m, a foot 0.3048 m, a mile per hour 1.609344 km/h.
const Default_S kDefaults[] = {
    {L"0-60 km/h", 0, 0, 0, 60},
    {L"0-100 km/h", 0, 0, 0, 100},
    {L"0-160 km/h", 0, 0, 0, 160},
    {L"100-200 km/h", 0, 0, 100, 200},
    {L"200-300 km/h", 0, 0, 200, 300},
    {L"100-0 km/h", 0, 0, 100, 0},
    {L"0-30 mph", 0, 1, 0, 48.28032},
    {L"0-60 mph", 0, 1, 0, 96.56064},
    {L"0-100 mph", 0, 1, 0, 160.9344},
    {L"100 m", 1, 0, 0, 100},
    {L"200 m", 1, 0, 0, 200},
    {L"400 m", 1, 0, 0, 400},
    {L"1000 m", 1, 0, 0, 1000},
    {L"1 mile (5280 ft)", 1, 1, 0, 1609.344},
    {L"1/2 mile (2640 ft)", 1, 1, 0, 804.672},
    {L"1/4 mile (1320 ft)", 1, 1, 0, 402.336},
    {L"1/8 mile (660 ft)", 1, 1, 0, 201.168},
    {L"1/16 mile (330 ft)", 1, 1, 0, 100.584},
    {L"60 ft", 1, 1, 0, 18.288},
};
// Kept apart from kDefaults because it is looked up by its own name and so also reaches a store
// that already has rows. Its v2 is the quarter mile in metres.
const Default_S kChristmasTree = {L"Christmas Tree", 3, 1, 0, 402.336};
// Here v2 is the peak speed in km/h, for the mph entry as well: 60 * 1.609344 = 96.56064.
const Default_S kBackToZero[] = {
    {L"0-100-0 km/h", 2, 0, 0, 100},
    {L"0-60-0 mph", 2, 1, 0, 96.56064},
};

Condition_S fromDefault(const Default_S& d)
{
    Condition_S c;
    c.name = d.name;
    c.type = d.type;
    c.unit = d.unit;
    c.v1 = d.v1;
    c.v2 = d.v2;
    return c;
}

// The indexes follow the column order of kCreateSql, with the id at 0.
void readRow(const CStoreStmt& st, Condition_S* out)
{
    out->id = st.columnInt(0);
    out->conditionId = st.columnInt(1);
    out->uid = st.columnInt(2);
    out->type = st.columnInt(3);
    out->unit = st.columnInt(4);
    out->name = st.columnText(5);
    out->v1 = st.columnDouble(6);
    out->v2 = st.columnDouble(7);
    out->v3 = st.columnDouble(8);
}

int readRows(CStoreStmt& st, Condition_S* out, int maxCount)
{
    int n = 0;
    // The count is tested before the step, so a full array ends the loop without fetching another
    // row and nothing is written past `maxCount`.
    while (n < maxCount && st.stepRow())
        readRow(st, &out[n++]);
    return n;
}

// Where a substring first occurs, counting an occurrence at the very start as none: the unit
// texts must follow a number.
int findAfterStart(const std::wstring& s, const wchar_t* sub)
{
    const size_t pos = s.find(sub);
    return pos == std::wstring::npos || pos == 0 ? -1 : static_cast<int>(pos);
}

// The leading number of a text, as the C library reads it with a '.' decimal point whatever
// the locale; 0 when there is none.
double leadingNumber(const std::wstring& s, int from, int to)
{
    if (from < 0)
        from = 0;
    if (to <= from || from >= static_cast<int>(s.size()))
        return 0;
    // `substr` cuts a length that runs past the end, so `to` may lie beyond the text.
    const std::wstring part = s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    LocaleScopeC cLocale;
    return std::wcstod(part.c_str(), nullptr);
}
} // namespace

// The instance is made on the first call, and C++ lets only one thread do so. That first call
// therefore also opens the store and seeds it.
CConditionDb* CConditionDb::getInstance()
{
    static CConditionDb instance;
    return &instance;
}

CConditionDb::CConditionDb()
{
    // The path must be set first, because the seeding opens the store through it.
    m_file.setPath(localEnvDbPath());
    addDefaultConditions();
}

const char* CConditionDb::createSql()
{
    return kCreateSql;
}

// Later calls open the store in the new folder. It gets the defaults at once, as a store does at
// construction.
void CConditionDb::reRoot(const CString& folder)
{
    m_file.setPath(localEnvDbPathIn(folder));
    addDefaultConditions();
}

// Failures are logged here, so callers only test the result and return their own empty value.
CSqliteDb CConditionDb::openDb()
{
    CString err;
    CSqliteDb db = m_file.open(&err);
    if (!db)
        writeDebugLog(L"[CConditionDb::openDb] err: " + err + L"\n");
    return db;
}

// A failed close is logged and otherwise ignored; the caller's result is already settled by then.
void CConditionDb::closeDb(CSqliteDb& db)
{
    CString err;
    if (!db.close())
    {
        err = CString(db.errorText());
        writeDebugLog(L"[CConditionDb::closeDb] err: " + err + L"\n");
    }
}

// The `id` of `c` is not used, as SQLite assigns one. Names are not compared, so a second row with
// the same name can be stored; addConditionByName is the call that avoids this.
bool CConditionDb::insertCondition(const Condition_S* c)
{
    if (!c)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    bool ok;
    {
        CStoreStmt st(
            db, "INSERT INTO Condition(conditionId,uid,type,unit,name,v1,v2,v3) VALUES(?,?,?,?,?,?,?,?);");
        st.bindInt(1, c->conditionId).bindInt(2, c->uid).bindInt(3, c->type).bindInt(4, c->unit);
        st.bindText(5, c->name).bindDouble(6, c->v1).bindDouble(7, c->v2).bindDouble(8, c->v3);
        ok = st.stepDone();
    }
    closeDb(db);
    return ok;
}

// False also comes back when the store cannot be opened, so it does not prove that the name is
// free.
bool CConditionDb::existsConditionName(const CString& name)
{
    CSqliteDb db = openDb();
    if (!db)
        return false;
    int n;
    {
        CStoreStmt st(db, "SELECT COUNT(*) AS cnt FROM Condition WHERE name=?;");
        st.bindText(1, name);
        n = st.stepCount();
    }
    closeDb(db);
    return n > 0;
}

bool CConditionDb::queryConditionByName(const CString& name, Condition_S* out)
{
    if (!out)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    bool found;
    {
        CStoreStmt st(db, "SELECT * FROM Condition WHERE name=? ORDER BY id ASC;");
        st.bindText(1, name);
        // With duplicate names the oldest row wins, since the ids ascend and only one row is read.
        // Without a match `out` is left unchanged.
        found = readRows(st, out, 1) == 1;
    }
    closeDb(db);
    return found;
}

// Works on the text alone and does not touch the store. Speeds end up in km/h and distances in
// metres, while `unit` records which kind of unit the name used. `out` may be null when the caller
// only wants to know whether the name can be parsed.
bool CConditionDb::parseConditionName(const CString& name, Condition_S* out)
{
    const std::wstring& s = name.str();
    const int kmh = findAfterStart(s, L" km/h");
    const int mph = findAfterStart(s, L" mph");
    Condition_S c;
    if (kmh > 0 || mph > 0)
    {
        // "0-100-0 km/h" starts with "0-" and has "-0" at 5, so it is type 2; "0-100 km/h" has no
        // "-0" and is type 0.
        c.type = (s.rfind(L"0-", 0) == 0 && findAfterStart(s, L"-0") > 0) ? 2 : 0;
        const int unitPos = kmh > 0 ? kmh : mph;
        const size_t dashPos = s.find(L'-');
        const int dash = dashPos == std::wstring::npos ? -1 : static_cast<int>(dashPos);
        c.v1 = dash < 0 ? 0 : leadingNumber(s, 0, dash);
        // In "0-100-0 km/h" the dash is at 1 and the unit at 7, so v2 is read from "100-0", where
        // the number stops at the second dash and gives 100. A name without a dash, such as "100
        // km/h", runs from 0 to 100.
        c.v2 = dash < 0 ? leadingNumber(s, 0, unitPos) : leadingNumber(s, dash + 1, unitPos);
        if (kmh > 0)
            c.unit = 0;
        else
        {
            c.unit = 1;
            // The divisor is miles per kilometre, so 60 mph becomes about 96.56 km/h.
            c.v1 /= 0.621371192;
            c.v2 /= 0.621371192;
        }
    }
    else if (const int metres = findAfterStart(s, L" m"); metres > 0)
    {
        // " mph" contains " m" too, so the speed units have to be tested before this one.
        c.type = 1;
        c.unit = 0;
        c.v2 = leadingNumber(s, 0, metres);
    }
    else if (const int feet = findAfterStart(s, L" ft"); feet > 0)
    {
        c.type = 1;
        c.unit = 1;
        // The divisor is feet per metre: "60 ft" gives about 18.288. v1 stays 0, as it does for
        // the default distances.
        c.v2 = leadingNumber(s, 0, feet) / 3.2808399;
    }
    else
        return false;
    c.name = name;
    if (out)
        *out = c;
    return true;
}

// True means that the name is stored, whether this call added it or found it there. A name that
// cannot be parsed is refused before the store is opened.
bool CConditionDb::addConditionByName(const CString& name)
{
    Condition_S c;
    if (!parseConditionName(name, &c))
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    // Callers test the name first, but an import and the re-analysis workers can both meet the
    // same new name: the test is repeated under the write lock so the name is stored once.
    CSqliteWriteTxn txn(db);
    bool ok = txn.isActive();
    if (ok)
    {
        CStoreStmt exists(db, "SELECT COUNT(*) AS cnt FROM Condition WHERE name=?;");
        exists.bindText(1, name);
        if (exists.stepCount() == 0)
        {
            CStoreStmt st(db, "INSERT INTO Condition(conditionId,uid,type,unit,name,v1,v2,v3) "
                              "VALUES(?,?,?,?,?,?,?,?);");
            st.bindInt(1, c.conditionId).bindInt(2, c.uid).bindInt(3, c.type).bindInt(4, c.unit);
            st.bindText(5, c.name).bindDouble(6, c.v1).bindDouble(7, c.v2).bindDouble(8, c.v3);
            ok = st.stepDone();
        }
    }
    // `ok` is still true when the name was already there; the transaction's own result then
    // replaces it, so a failed commit is reported as failure.
    ok = txn.finish(ok);
    closeDb(db);
    return ok;
}

bool CConditionDb::setConditionV1(int id, double value)
{
    // AUTOINCREMENT ids start at 1, so a lower one cannot name a stored row.
    if (id < 1)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    const bool ok = CStoreStmt::writeOne(db, "UPDATE Condition SET v1=? WHERE id=?;",
                                         [&](CStoreStmt& st) { st.bindDouble(1, value).bindInt(2, id); });
    closeDb(db);
    return ok;
}

int CConditionDb::countConditions()
{
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(db, "SELECT COUNT(*) AS cnt FROM Condition;");
        n = st.stepCount();
    }
    closeDb(db);
    return n;
}

// Rows come in the order they were added; those beyond `maxCount` are left out.
int CConditionDb::queryAllConditions(Condition_S* out, int maxCount)
{
    if (!out || maxCount < 1)
        return 0;
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(db, "SELECT * FROM Condition ORDER BY id ASC;");
        n = readRows(st, out, maxCount);
    }
    closeDb(db);
    return n;
}

int CConditionDb::countConditionsOfType(int type)
{
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(db, "SELECT COUNT(*) AS cnt FROM Condition WHERE type=?;");
        st.bindInt(1, type);
        n = st.stepCount();
    }
    closeDb(db);
    return n;
}

// The unit leads every sort, so metric rows come before imperial ones. An `order` of -1 then keeps
// the order of adding, 0 sorts the values downwards, and any other number sorts them upwards.
int CConditionDb::queryConditionsOfType(int type, Condition_S* out, int order, int maxCount)
{
    if (!out || maxCount < 1)
        return 0;
    // The id keeps rows with equal sort keys in the order they were added.
    const char* sql =
        order == -1  ? "SELECT * FROM Condition WHERE type=? ORDER BY unit ASC, id ASC;"
        : order == 0 ? "SELECT * FROM Condition WHERE type=? ORDER BY unit ASC, v1 DESC, v2 DESC, id ASC;"
                     : "SELECT * FROM Condition WHERE type=? ORDER BY unit ASC, v1 ASC, v2 ASC, id ASC;";
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(db, sql);
        st.bindInt(1, type);
        n = readRows(st, out, maxCount);
    }
    closeDb(db);
    return n;
}

// The order of `a` and `b` picks the direction: a <= b counts accelerations, a > b counts braking.
// Both ends of a condition must lie in the range. With the defaults, unit 0 and 0 to 200 count
// 0-60, 0-100, 0-160 and 100-200, so 4; 200 to 0 counts only 100-0.
int CConditionDb::countSpeedConditionsInRange(int unit, double a, double b)
{
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(db, a <= b
                              ? "SELECT COUNT(*) AS cnt FROM Condition WHERE type=0 AND unit=? AND (v1<=v2) "
                                "AND (v1 BETWEEN ? AND ?) AND (v2 BETWEEN ? AND ?);"
                              : "SELECT COUNT(*) AS cnt FROM Condition WHERE type=0 AND unit=? AND (v1>v2) "
                                "AND (v1 BETWEEN ? AND ?) AND (v2 BETWEEN ? AND ?);");
        // BETWEEN matches nothing when its lower bound is the larger, so the braking case has to
        // swap the two.
        const double lo = a <= b ? a : b;
        const double hi = a <= b ? b : a;
        st.bindInt(1, unit).bindDouble(2, lo).bindDouble(3, hi).bindDouble(4, lo).bindDouble(5, hi);
        n = st.stepCount();
    }
    closeDb(db);
    return n;
}

// The filter must stay the same as in countSpeedConditionsInRange, or an array sized by that count
// will not fit the rows. Accelerations are sorted upwards and braking downwards.
int CConditionDb::querySpeedConditionsInRange(int unit, double a, double b, Condition_S* out, int maxCount)
{
    if (!out || maxCount < 1)
        return 0;
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(
            db, a <= b
                    ? "SELECT * FROM Condition WHERE type=0 AND unit=? AND (v1<=v2) AND (v1 BETWEEN ? AND ?) "
                      "AND (v2 BETWEEN ? AND ?) ORDER BY v1 ASC, v2 ASC, id ASC;"
                    : "SELECT * FROM Condition WHERE type=0 AND unit=? AND (v1>v2) AND (v1 BETWEEN ? AND ?) "
                      "AND (v2 BETWEEN ? AND ?) ORDER BY v1 DESC, v2 DESC, id ASC;");
        const double lo = a <= b ? a : b;
        const double hi = a <= b ? b : a;
        st.bindInt(1, unit).bindDouble(2, lo).bindDouble(3, hi).bindDouble(4, lo).bindDouble(5, hi);
        n = readRows(st, out, maxCount);
    }
    closeDb(db);
    return n;
}

// The limit is in metres for either unit and is itself included: with the defaults, unit 0 and 400
// count 100 m, 200 m and 400 m. The Christmas tree is left out, being type 3.
int CConditionDb::countDistanceConditionsUpTo(int unit, double maxMetres)
{
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(
            db, "SELECT COUNT(*) AS cnt FROM Condition WHERE type=1 AND unit=? AND (v2 BETWEEN 0 AND ?);");
        st.bindInt(1, unit).bindDouble(2, maxMetres);
        n = st.stepCount();
    }
    closeDb(db);
    return n;
}

int CConditionDb::queryDistanceConditionsUpTo(int unit, double maxMetres, Condition_S* out, int order,
                                              int maxCount)
{
    if (!out || maxCount < 1)
        return 0;
    // `order` is read as in queryConditionsOfType, but the filter fixes the unit, so -1 is simply
    // the order of adding.
    const char* sql =
        order == -1
            ? "SELECT * FROM Condition WHERE type=1 AND unit=? AND (v2 BETWEEN 0 AND ?) ORDER BY id ASC;"
        : order == 0 ? "SELECT * FROM Condition WHERE type=1 AND unit=? AND (v2 BETWEEN 0 AND ?) ORDER BY v2 "
                       "DESC, id ASC;"
                     : "SELECT * FROM Condition WHERE type=1 AND unit=? AND (v2 BETWEEN 0 AND ?) ORDER BY v2 "
                       "ASC, id ASC;";
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(db, sql);
        st.bindInt(1, unit).bindDouble(2, maxMetres);
        n = readRows(st, out, maxCount);
    }
    closeDb(db);
    return n;
}

// Runs on each change of path, so it must add nothing to a store that has its defaults. The three
// groups are tested one by one: kDefaults goes only into an empty table, the other two go in by
// name. A new store gets 19 + 1 + 2 = 22 rows.
void CConditionDb::addDefaultConditions()
{
    CSqliteDb db = openDb();
    if (!db)
        return;
    // One transaction: a stop half way through the first seeding would leave a store that is no
    // longer empty, and the defaults it lacks would never come.
    CSqliteWriteTxn txn(db);
    bool ok = txn.isActive();
    const auto count = [&db](const char* sql, const wchar_t* name) {
        CStoreStmt st(db, sql);
        if (name)
            st.bindText(1, name);
        return st.stepCount();
    };
    const auto add = [&db, &ok](const Default_S& d) {
        const Condition_S c = fromDefault(d);
        CStoreStmt st(
            db, "INSERT INTO Condition(conditionId,uid,type,unit,name,v1,v2,v3) VALUES(?,?,?,?,?,?,?,?);");
        st.bindInt(1, c.conditionId).bindInt(2, c.uid).bindInt(3, c.type).bindInt(4, c.unit);
        st.bindText(5, c.name).bindDouble(6, c.v1).bindDouble(7, c.v2).bindDouble(8, c.v3);
        // After the first failure `ok` stays false and the remaining inserts are not run.
        ok = ok && st.stepDone();
    };
    const char* const named = "SELECT COUNT(*) AS cnt FROM Condition WHERE name=?;";
    // An empty table is the only sign of a new store, so a default that was deleted does not come
    // back while any other row remains.
    if (ok && count("SELECT COUNT(*) AS cnt FROM Condition;", nullptr) == 0)
        for (const Default_S& d : kDefaults)
            add(d);
    // This count already sees the rows just added, as it runs on the same connection inside the
    // transaction.
    if (ok && count(named, kChristmasTree.name) == 0)
        add(kChristmasTree);
    // The pair is added only when both names are gone, so deleting one of them does not bring it
    // back.
    if (ok && count(named, kBackToZero[0].name) == 0 && count(named, kBackToZero[1].name) == 0)
        for (const Default_S& d : kBackToZero)
            add(d);
    if (!txn.finish(ok))
        writeDebugLog(L"[CConditionDb::addDefaultConditions] the defaults could not be written\n");
    closeDb(db);
}
