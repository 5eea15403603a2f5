#pragma once
// One SQLite connection, closed when it goes out of scope. Every database of the program opens
// here, so the lock wait and the connection settings are the same for all of them: a connection
// that finds another one's lock waits up to kBusyTimeoutMs before its statement fails.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

class CSqliteDb
{
public:
    static constexpr int kBusyTimeoutMs = 5000;

    enum Mode_E : uint8_t
    {
        modeCreate = 0,    // read and write, the file created when missing (never its folder)
        modeReadWrite = 1, // read and write an existing file only
        modeReadOnly = 2,  // read an existing file only
    };
    enum Flags_E : uint32_t
    {
        // The connection is shared between threads: SQLite serialises its calls. Without it a
        // connection must stay inside one operation on one thread.
        flagShared = 1,
        // Write-ahead journal (when the file can take it): readers do not wait for a writer.
        flagWal = 2,
        // A file created by this open keeps its text as UTF-16 (little-endian); an existing file
        // keeps its own encoding.
        flagUtf16 = 4,
        // A file from outside (a package, a download): its schema may not run functions with
        // side effects and no statement may corrupt it on purpose.
        flagUntrusted = 8,
    };

    // Told (on the waiting thread) each time a connection of this process waits for another
    // connection's lock; `waits` counts from 0 for each wait. Lets tests see a wait happen. False
    // ends the wait at once, as if the timeout had passed: a test stands in for a holder that
    // never lets go without spending the whole timeout.
    using WaitObserver_F = bool (*)(void* context, int waits);

    CSqliteDb() = default;
    // Takes over a connection opened by this class and handed out with release().
    explicit CSqliteDb(sqlite3* adopted) : m_pDb(adopted) {}
    ~CSqliteDb();
    CSqliteDb(CSqliteDb&& other) noexcept;
    CSqliteDb& operator=(CSqliteDb&& other) noexcept;
    CSqliteDb(const CSqliteDb&) = delete;
    CSqliteDb& operator=(const CSqliteDb&) = delete;

    // Closes what was open, then opens the file. An empty path is refused: SQLite would open a
    // private temporary database and every write would be lost. On failure errorText() says why
    // until the next open.
    bool open(std::string_view utf8Path, Mode_E mode = modeCreate, uint32_t flags = 0);
    bool open(std::wstring_view path, Mode_E mode = modeCreate, uint32_t flags = 0);
    // False when SQLite could not close the connection (a statement is still open); the handle is
    // then freed once its last statement ends. Closing a closed connection succeeds.
    bool close();

    bool isOpen() const { return m_pDb != nullptr; }
    explicit operator bool() const { return m_pDb != nullptr; }
    sqlite3* get() const { return m_pDb; }
    // Hands the connection to a caller that closes it itself (through CSqliteDb(sqlite3*)).
    sqlite3* release();

    // Runs statements that take no parameters; true when every one succeeded.
    bool exec(const char* sql);
    // Durability of commits: FULL waits for the disk, OFF leaves it to the system.
    bool setSynchronous(bool full);
    // Takes effect on a file that holds no table yet.
    bool setPageSize(int bytes);

    std::wstring errorText() const;
    std::string errorTextA() const;
    // SQLite's primary result code of the last call that failed on this connection (of the open,
    // when it failed).
    int errorCode() const;
    // The errno SQLite kept for that failure; 0 when the system did not cause it.
    int systemErrno() const;
    int64_t lastInsertRowid() const;
    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    int changes() const;
    bool inTransaction() const;

    // One observer for the whole process (null to remove it).
    static void setWaitObserver(WaitObserver_F observer, void* context);

private:
    sqlite3* m_pDb = nullptr;
    std::string m_strOpenError;
    int m_nOpenCode = 0;
    int m_nOpenErrno = 0;
};
