/*
 * Remembers the web user across runs, with the profile in an SQLite table and the token in a
 * vault. The first request loads the most recently saved row and fetches its token by uid; later
 * ones are answered from the cached record. A save updates the cache first, then the vault, then
 * the table, where a fresh time stamp makes that row the current one. One mutex covers the cache
 * and both stores.
 */
#include "UserInfoDb.h"

#include "StorePath.h"
#include "StoreStmt.h"
#include "TokenKeyring.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace
{
// The table does not make uid unique; saveUser keeps one row per user by looking before it writes.
const char* const kCreateSql =
    "CREATE TABLE UserInfo (id INTEGER PRIMARY KEY AUTOINCREMENT, uid INTEGER, gender INTEGER, token TEXT, "
    "email TEXT, name TEXT, country TEXT, language TEXT, lastTime TEXT);";

// Local time with milliseconds, so two saves in one second still order as they happened. Two
// saves in one millisecond would share a time, and the next start would take either as the last:
// each save's time is at least a millisecond after the one before it in this process.
CString nowText()
{
    static std::mutex mutex;
    static std::chrono::system_clock::time_point last;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    {
        std::lock_guard lock(mutex);
        // With last at .500, a second save at .500 becomes .501. A clock set back also continues
        // from last.
        if (now < last + std::chrono::milliseconds(1))
            now = last + std::chrono::milliseconds(1);
        last = now;
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    wchar_t text[40];
    // Zero-padded and ordered from year to millisecond, so that ORDER BY on this text column sorts
    // by time.
    std::swprintf(text, 40, L"%04d/%02d/%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return CString(text);
}
} // namespace

CUserInfoDb* CUserInfoDb::getInstance()
{
    static CUserInfoDb instance;
    return &instance;
}

CUserInfoDb::CUserInfoDb() : CUserInfoDb(localEnvDbPath(), makeTokenVault()) {}

CUserInfoDb::CUserInfoDb(const CString& dbPath, std::unique_ptr<tokenVault_V> vault)
    : m_file(kCreateSql), m_pVault(std::move(vault))
{
    m_file.setPath(dbPath);
}

// The caller must hold m_mutex; it is not taken here, and std::mutex cannot be locked twice by one
// thread.
void CUserInfoDb::loadLocked()
{
    if (m_user)
        return;
    // Filled before the read, so a missing database or empty table leaves the default record
    // cached and is not tried again this run.
    m_user.emplace();
    CSqliteDb db = m_file.open();
    if (!db)
        return;
    CStoreStmt st(db, "SELECT uid,gender,email,name,country,language FROM UserInfo ORDER BY lastTime DESC "
                      "LIMIT 1;");
    if (!st.stepRow())
        return;
    m_user->uid = st.columnInt(0);
    m_user->gender = st.columnInt(1);
    st.columnText(2, m_user->email);
    st.columnText(3, m_user->name);
    st.columnText(4, m_user->country);
    st.columnText(5, m_user->language);
    // Needs the uid read above; the vault returns an empty token if its entry belongs to another
    // user.
    m_user->token = CString(m_pVault->load(m_user->uid).c_str());
}

void CUserInfoDb::getLastUser(UserInfo_S* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    loadLocked();
    if (out)
        *out = *m_user;
}

void CUserInfoDb::saveUser(UserInfo_S user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once this is set, loadLocked no longer reads the table, so it cannot overwrite the new user
    // with an older row.
    m_user = user;
    m_pVault->save(user.uid, user.token.str());
    CSqliteDb db = m_file.open();
    if (!db)
        return;
    const CString lastTime = nowText();
    bool exists;
    {
        // The inner block ends the counting statement before the write starts.
        CStoreStmt count(db, "SELECT COUNT(*) AS cnt FROM UserInfo WHERE uid = ?;");
        count.bindInt(1, user.uid);
        exists = count.stepCount() > 0;
    }
    // Both statements take their parameters in the same order with uid last, so one set of
    // bindings fits either; a change to one must be made in the other.
    const char* sql = exists
                          ? "UPDATE UserInfo SET gender=?, token=?, email=?, name=?, country=?, language=?, "
                            "lastTime=? WHERE uid=?;"
                          : "INSERT INTO UserInfo(gender,token,email,name,country,language,lastTime,uid) "
                            "VALUES(?,?,?,?,?,?,?,?);";
    CStoreStmt::writeOne(db, sql, [&](CStoreStmt& st) {
        // Binding an empty token also wipes one that an existing row may still hold.
        st.bindInt(1, user.gender).bindText(2, CString()).bindText(3, user.email).bindText(4, user.name);
        st.bindText(5, user.country).bindText(6, user.language).bindText(7, lastTime).bindInt(8, user.uid);
    });
}
