#include "Platform/sqlite/SqliteDb.h"

#include "Platform/Utf.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace
{
// Held while the observer runs, so once setWaitObserver() returns the old observer is no longer
// running and its context can go. The observer must not call setWaitObserver() itself.
std::mutex g_observerMutex;
CSqliteDb::WaitObserver_F g_pObserver = nullptr;
void* g_pObserverContext = nullptr;

// SQLite's own timed wait, with the observer told of each round: the delays grow as SQLite's do,
// so a short lock costs a millisecond and a long one does not spin.
int waitForLock(void*, int waits)
{
    {
        std::lock_guard lock(g_observerMutex);
        if (g_pObserver && !g_pObserver(g_pObserverContext, waits))
            return 0;
    }
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int kRounds = static_cast<int>(sizeof(kDelays) / sizeof(kDelays[0]));
    // The time slept so far is worked out from the count, not measured: for waits = 3 it is 1 + 2
    // + 5 = 8 ms, and the next sleep is 10 ms.
    int waited = 0;
    if (waits < kRounds)
    {
        for (int i = 0; i < waits; ++i)
            waited += kDelays[i];
    }
    else
    {
        // 328 is the sum of kDelays and must change with it. At waits = 58 this gives 328 + 46 *
        // 100 = 4928, so the last sleep is cut to 72 ms; at 59 the time is used up.
        waited = 328 + (waits - kRounds) * kDelays[kRounds - 1];
    }
    const int delay = kDelays[std::min(waits, kRounds - 1)];
    const int remaining = CSqliteDb::kBusyTimeoutMs - waited;
    if (remaining <= 0)
        return 0;
    sqlite3_sleep(std::min(delay, remaining));
    return 1;
}
} // namespace

CSqliteDb::~CSqliteDb()
{
    close();
}

CSqliteDb::CSqliteDb(CSqliteDb&& other) noexcept
    : m_pDb(std::exchange(other.m_pDb, nullptr)), m_strOpenError(std::move(other.m_strOpenError)),
      m_nOpenCode(other.m_nOpenCode), m_nOpenErrno(other.m_nOpenErrno)
{}

CSqliteDb& CSqliteDb::operator=(CSqliteDb&& other) noexcept
{
    // Without this test, moving an object onto itself would close the connection it is meant to
    // keep.
    if (this != &other)
    {
        close();
        m_pDb = std::exchange(other.m_pDb, nullptr);
        m_strOpenError = std::move(other.m_strOpenError);
        m_nOpenCode = other.m_nOpenCode;
        m_nOpenErrno = other.m_nOpenErrno;
    }
    return *this;
}

bool CSqliteDb::open(std::string_view utf8Path, Mode_E mode, uint32_t flags)
{
    close();
    m_strOpenError.clear();
    m_nOpenCode = 0;
    m_nOpenErrno = 0;
    if (utf8Path.empty())
    {
        m_strOpenError = "no database path";
        m_nOpenCode = SQLITE_CANTOPEN;
        return false;
    }
    int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (mode == modeReadWrite)
        openFlags = SQLITE_OPEN_READWRITE;
    else if (mode == modeReadOnly)
        openFlags = SQLITE_OPEN_READONLY;
    openFlags |= (flags & flagShared) ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;

    // A string_view need not end in a zero, which SQLite's path must.
    const std::string path(utf8Path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, openFlags, nullptr) != SQLITE_OK)
    {
        // A failed open usually still yields a handle. It holds the error details, so they are
        // read first, and it must be closed all the same.
        m_strOpenError = db ? sqlite3_errmsg(db) : "out of memory";
        // The low byte is the primary code: an extended code such as 517 becomes 5, SQLITE_BUSY.
        m_nOpenCode = db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
        m_nOpenErrno = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_handler(db, waitForLock, nullptr);
    if (flags & flagUntrusted)
    {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
    m_pDb = db;
    if ((flags & flagUtf16) && mode != modeReadOnly && !exec("PRAGMA encoding='UTF-16le';"))
    {
        // Copied before close(), after which the connection can no longer be asked.
        m_strOpenError = errorTextA();
        m_nOpenCode = errorCode();
        m_nOpenErrno = systemErrno();
        close();
        return false;
    }
    // A file that cannot take the journal (another connection busy with it) keeps its own.
    if ((flags & flagWal) && mode != modeReadOnly)
        exec("PRAGMA journal_mode=WAL;");
    return true;
}

bool CSqliteDb::open(std::wstring_view path, Mode_E mode, uint32_t flags)
{
    return open(std::string_view(plat::wideToUtf8(path)), mode, flags);
}

bool CSqliteDb::close()
{
    // The member is cleared first, so whatever SQLite answers, this object counts as closed and a
    // second close() returns true.
    sqlite3* db = std::exchange(m_pDb, nullptr);
    if (!db)
        return true;
    if (sqlite3_close(db) == SQLITE_OK)
        return true;
    // Read while the handle is still ours; it may be gone after the next call.
    m_strOpenError = sqlite3_errmsg(db);
    // A statement left open keeps the handle alive; let SQLite free it once that ends.
    sqlite3_close_v2(db);
    return false;
}

sqlite3* CSqliteDb::release()
{
    return std::exchange(m_pDb, nullptr);
}

bool CSqliteDb::exec(const char* sql)
{
    // SQLite stops at the first statement that fails; those before it have already run.
    return m_pDb && sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CSqliteDb::setSynchronous(bool full)
{
    return exec(full ? "PRAGMA synchronous = FULL;" : "PRAGMA synchronous = OFF;");
}

bool CSqliteDb::setPageSize(int bytes)
{
    return exec(("PRAGMA page_size=" + std::to_string(bytes) + ";").c_str());
}

std::wstring CSqliteDb::errorText() const
{
    return plat::utf8ToWide(errorTextA());
}

std::string CSqliteDb::errorTextA() const
{
    if (!m_pDb)
        return m_strOpenError.empty() ? std::string("not open") : m_strOpenError;
    const char* text = sqlite3_errmsg(m_pDb);
    return text ? std::string(text) : std::string();
}

int CSqliteDb::errorCode() const
{
    if (m_pDb)
        return sqlite3_errcode(m_pDb) & 0xff;
    // A connection that was never opened reports SQLITE_CANTOPEN, so a caller does not take 0 for
    // success.
    return m_nOpenCode ? m_nOpenCode : SQLITE_CANTOPEN;
}

int CSqliteDb::systemErrno() const
{
    return m_pDb ? sqlite3_system_errno(m_pDb) : m_nOpenErrno;
}

int64_t CSqliteDb::lastInsertRowid() const
{
    return m_pDb ? sqlite3_last_insert_rowid(m_pDb) : 0;
}

int CSqliteDb::changes() const
{
    return m_pDb ? sqlite3_changes(m_pDb) : 0;
}

bool CSqliteDb::inTransaction() const
{
    // SQLite turns autocommit off from BEGIN until the COMMIT or ROLLBACK.
    return m_pDb && !sqlite3_get_autocommit(m_pDb);
}

void CSqliteDb::setWaitObserver(WaitObserver_F observer, void* context)
{
    std::lock_guard lock(g_observerMutex);
    g_pObserver = observer;
    g_pObserverContext = context;
}
