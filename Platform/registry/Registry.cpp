/*
 * Serves a subset of the Windows registry calls from an SQLite database with one table of keys and
 * one of values. A handle holds a root number and a path, which calls look up under g_mutex after
 * openStore has opened the database on demand. Current-user keys are read and written by
 * statements. Local-machine keys are read from an in-memory copy, and the Reg functions refuse to
 * change them; ensureMachineKeys and setMachineValue write them instead. Names are matched in the
 * lower-case form made by fold.
 */
#include "Platform/registry/Registry.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "Platform/registry/MachineKeys.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "Platform/sqlite/SqliteWriteTxn.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

// A handle is a path, not a row: the key can be deleted while handles to it are open, and a later
// write through one returns ERROR_KEY_DELETED.
struct RegKey_S
{
    int root;          // 1 current user, 2 local machine
    std::wstring path; // as first spelled, '\' separated, no leading or trailing '\'
    REGSAM access;
    // Marks the two static root handles, which RegCloseKey must not delete.
    bool predefined;
};

namespace
{
RegKey_S g_currentUser{1, L"", KEY_ALL_ACCESS, true};
RegKey_S g_localMachine{2, L"", KEY_READ, true};

// Stored in the root column of both tables, so existing stores depend on it; it must equal the
// root of g_localMachine.
constexpr int kMachineRoot = 2;
} // namespace

HKEY const HKEY_CURRENT_USER = &g_currentUser;
HKEY const HKEY_LOCAL_MACHINE = &g_localMachine;

namespace
{
// Not recursive: helpers that run with it held must not call a Reg function, which would lock it
// again.
std::mutex g_mutex;
// One connection for the process, shared by every thread under g_mutex.
CSqliteDb g_db;
std::optional<std::string> g_file;

std::string defaultFile()
{
    return plat::configFolder() + "/Lapmira/registry.db";
}

// The lookup form of paths and names. It is stored in the lpath, lparent and lname columns, so a
// change to the folding would put existing rows out of reach. towlower follows the process's C
// locale.
std::string fold(const std::wstring& s)
{
    std::wstring l(s);
    for (auto& c : l)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return plat::wideToUtf8(l);
}

std::wstring joinPath(const std::wstring& parent, const wchar_t* sub)
{
    std::wstring s = sub ? sub : L"";
    while (!s.empty() && s.front() == L'\\')
        s.erase(0, 1);
    while (!s.empty() && s.back() == L'\\')
        s.pop_back();
    if (parent.empty())
        return s;
    if (s.empty())
        return parent;
    return parent + L"\\" + s;
}

// The connection's statements, each compiled once: a start reads the options hundreds of times
// (every time zone is a key of its own), and compiling a statement costs more than running it.
// Keyed by the statement's text, a literal of this file. Finalized before the connection closes.
std::map<const char*, CSqliteStmt> g_statements;

// The machine keys as the store holds them, read in two statements the first time a start asks
// for one: the time zone list alone is hundreds of keys and values, each a statement of its own
// otherwise. Only this program writes them (generated at open, or set through setMachineValue),
// so the copy is dropped there and when the connection closes.
struct StoredValue_S
{
    std::string lname;
    std::wstring name;
    int type = 0;
    std::string data;
};

// The value in a row of `SELECT lname, name, type, data ...` whose lname column is `first`.
template <class Row> StoredValue_S storedValue(const Row& row, int first)
{
    StoredValue_S v;
    v.lname = row.columnTextA(first);
    v.name = plat::utf8ToWide(row.columnTextA(first + 1));
    v.type = row.columnInt(first + 2);
    int bytes = 0;
    const void* blob = row.columnBlob(first + 3, &bytes);
    if (blob && bytes > 0)
        v.data.assign(static_cast<const char*>(blob), static_cast<size_t>(bytes));
    return v;
}
struct MachineTree_S
{
    // Keys directly under the root are filed under the empty parent. The entries are full paths as
    // first spelled, of which enumeration returns the last segment.
    std::map<std::string, std::vector<std::wstring>> children; // by folded parent, in rowid order
    std::map<std::string, std::vector<StoredValue_S>> values;  // by folded path, in rowid order
    std::set<std::string> keys;                                  // folded paths
};
std::optional<MachineTree_S> g_machine;

// The values of the key a caller is going through, read whole when it asks for index 0: a reader
// that walks n values by index would otherwise run n statements that each skip up to n rows.
struct ValueWalk_S
{
    int root = 0;
    std::string lpath;
    std::vector<StoredValue_S> values;
};
// One slot for the process: going through two keys in turn rereads at every switch. Writing or
// deleting a value resets it, as the copy would be out of date.
std::optional<ValueWalk_S> g_valueWalk;

// Statements are finalized before the connection closes, and the copies go too, since they
// describe the store being left.
void closeStore()
{
    g_machine.reset();
    g_valueWalk.reset();
    g_statements.clear();
    g_db.close();
}

// A statement on the shared connection, ready again (reset, bindings cleared) once it goes;
// caller holds g_mutex.
class Stmt
{
public:
    // Two live objects with the same SQL pointer share one compiled statement, so using the second
    // would disturb the first; such uses must not overlap.
    explicit Stmt(const char* sql) : m_st(compiled(sql)) {}
    ~Stmt()
    {
        // Resetting ends the statement's read, so none stays open between calls, and clearing the
        // bindings keeps old values out of the next use.
        m_st.reset();
        m_st.clearBindings();
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, int v)
    {
        m_st.bindInt(i, v);
        return *this;
    }
    Stmt& bind(int i, const std::string& v)
    {
        m_st.bindTextA(i, v);
        return *this;
    }
    Stmt& bindBlob(int i, const BYTE* d, DWORD n)
    {
        m_st.bindBlob(i, d, static_cast<int>(n));
        return *this;
    }
    void reset() { m_st.reset(); }
    int step() { return m_st.step(); }
    bool stepRow() { return m_st.stepRow(); }
    bool stepDone() { return m_st.stepDone(); }
    int columnInt(int i) const { return m_st.columnInt(i); }
    std::string_view columnTextA(int i) const { return m_st.columnTextA(i); }
    const void* columnBlob(int i, int* bytes) const { return m_st.columnBlob(i, bytes); }

private:
    static CSqliteStmt& compiled(const char* sql)
    {
        // The map compares addresses, not characters: the SQL must be a literal, whose address
        // stays valid and unchanged.
        const auto found = g_statements.find(sql);
        if (found != g_statements.end())
            return found->second;
        CSqliteStmt st(g_db, sql);
        if (!st.isPrepared())
        {
            // Kept out of the cache (its table may come later); steps as a failure.
            static CSqliteStmt failed;
            failed = std::move(st);
            return failed;
        }
        return g_statements.emplace(sql, std::move(st)).first->second;
    }

    CSqliteStmt& m_st;
};

void ensureMachineKeys();

// Caller holds g_mutex. An open connection returns at once, so folder, schema and machine keys are
// seen to once per connection. A failure to generate machine keys is not reported, and the store
// still opens.
bool openStore()
{
    if (g_db)
        return true;
    const std::string file = g_file ? *g_file : defaultFile();
    std::string dir = file.substr(0, file.rfind('/'));
    if (!dir.empty())
        plat::ensureFolder(dir);
    if (!g_db.open(file, CSqliteDb::modeCreate, CSqliteDb::flagShared | CSqliteDb::flagWal))
        return false;
    // UNIQUE(root, lpath, lname) is the target of the upsert in setValueLocked, and keys_parent
    // serves the lookups by parent. Nothing ties vals to keys, so deleting a key must also delete
    // its values.
    const char* schema =
        "CREATE TABLE IF NOT EXISTS keys(root INTEGER NOT NULL, lpath TEXT NOT NULL, lparent TEXT NOT NULL,"
        " name TEXT NOT NULL, UNIQUE(root, lpath));"
        "CREATE INDEX IF NOT EXISTS keys_parent ON keys(root, lparent);"
        "CREATE TABLE IF NOT EXISTS vals(root INTEGER NOT NULL, lpath TEXT NOT NULL, lname TEXT NOT NULL,"
        " name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(root, lpath, lname));";
    if (!g_db.exec(schema))
    {
        // Closing makes the next call start from the beginning; an open connection without its
        // tables would be taken as ready.
        closeStore();
        return false;
    }
    ensureMachineKeys();
    return true;
}

// A root has no row and counts as existing. This asks the database and not the machine copy, so it
// also sees keys added earlier in a running transaction, which createPath needs.
bool keyExists(int root, const std::wstring& path)
{
    if (path.empty())
        return true;
    Stmt st("SELECT 1 FROM keys WHERE root=? AND lpath=?");
    st.bind(1, root).bind(2, fold(path));
    return st.stepRow();
}

// Caller holds the lock and an open store.
const MachineTree_S& machineTree()
{
    if (g_machine)
        return *g_machine;
    // Filled aside and moved into g_machine when complete. Rowid order gives the enumeration
    // indexes a fixed meaning.
    MachineTree_S tree;
    {
        Stmt st("SELECT lpath, lparent, name FROM keys WHERE root=? ORDER BY rowid");
        st.bind(1, kMachineRoot);
        while (st.stepRow())
        {
            tree.keys.emplace(st.columnTextA(0));
            tree.children[std::string(st.columnTextA(1))].push_back(plat::utf8ToWide(st.columnTextA(2)));
        }
    }
    {
        Stmt st("SELECT lpath, lname, name, type, data FROM vals WHERE root=? ORDER BY rowid");
        st.bind(1, kMachineRoot);
        while (st.stepRow())
            tree.values[std::string(st.columnTextA(0))].push_back(storedValue(st, 1));
    }
    g_machine = std::move(tree);
    return *g_machine;
}

// keyExists for either root, the machine's from its copy. Caller holds the lock and an open store.
bool keyFound(int root, const std::wstring& path)
{
    if (root != kMachineRoot)
        return keyExists(root, path);
    return path.empty() || machineTree().keys.count(fold(path)) > 0;
}

// Null when the key or the value is absent. The pointer leads into g_machine and lasts as long as
// that copy, so it is used under the same lock; an empty name asks for the default value.
const StoredValue_S* machineValue(const std::wstring& path, const std::wstring& name)
{
    const MachineTree_S& tree = machineTree();
    const auto found = tree.values.find(fold(path));
    if (found == tree.values.end())
        return nullptr;
    const std::string lname = fold(name);
    for (const StoredValue_S& v : found->second)
        if (v.lname == lname)
            return &v;
    return nullptr;
}

// Creates the key and every missing parent. Caller holds the lock and a transaction.
bool createPath(int root, const std::wstring& path, bool& created)
{
    // Walks the path from the root down. For A\B it looks for A under the empty parent, then for
    // A\B under A, inserting what is missing; created becomes true if at least one key was added.
    // An empty path adds nothing and succeeds.
    created = false;
    std::wstring so_far;
    size_t start = 0;
    while (start <= path.size() && !path.empty())
    {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring part = path.substr(start, end - start);
        std::wstring parent = so_far;
        so_far = so_far.empty() ? part : so_far + L"\\" + part;
        if (!keyExists(root, so_far))
        {
            Stmt st("INSERT INTO keys(root, lpath, lparent, name) VALUES(?,?,?,?)");
            st.bind(1, root).bind(2, fold(so_far)).bind(3, fold(parent)).bind(4, plat::wideToUtf8(so_far));
            if (!st.stepDone())
                return false;
            created = true;
        }
        start = end + 1;
    }
    return true;
}

bool validKey(HKEY key)
{
    return key != nullptr;
}

// Without a buffer the caller just gets the length. With one, size is the capacity on entry and
// the data length on return: 8 bytes into 4 copies nothing, sets 8 and returns ERROR_MORE_DATA. A
// buffer without a size is refused; with neither, the call succeeds.
LONG copyOut(const void* src, DWORD n, BYTE* data, DWORD* size)
{
    if (size)
    {
        DWORD room = *size;
        *size = n;
        if (data)
        {
            if (room < n)
                return ERROR_MORE_DATA;
            // An empty value may come with a null source, which memcpy must not be given.
            if (n)
                std::memcpy(data, src, n);
        }
    }
    else if (data)
    {
        return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

// Lengths are in characters. They include the terminator on entry and when the room is too small,
// but not on success: Std needs 4 and returns 3, and with room for 3 it reports 4.
LONG copyName(const std::wstring& name, wchar_t* out, DWORD* length)
{
    if (!out || !length)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *length)
    {
        *length = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = L'\0';
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

std::wstring lastSegment(const std::wstring& path)
{
    size_t p = path.rfind(L'\\');
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

// Caller holds the lock and an open store. Updating an existing value leaves its row in place, so
// it keeps its first spelling and its position in enumeration.
LONG setValueLocked(int root, const std::wstring& path, const wchar_t* name, DWORD type, const BYTE* data,
                    DWORD size)
{
    // The key may have been deleted since the handle was opened; without this check the value
    // would be stored under no key.
    if (!keyExists(root, path))
        return ERROR_KEY_DELETED;
    g_valueWalk.reset();
    const std::wstring n = name ? name : L"";
    Stmt st("INSERT INTO vals(root, lpath, lname, name, type, data) VALUES(?,?,?,?,?,?)"
            " ON CONFLICT(root, lpath, lname) DO UPDATE SET type=excluded.type, data=excluded.data");
    st.bind(1, root)
        .bind(2, fold(path))
        .bind(3, fold(n))
        .bind(4, plat::wideToUtf8(n))
        .bind(5, static_cast<int>(type));
    st.bindBlob(6, data, size);
    return st.stepDone() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// The terminator is part of the data. wchar_t takes 4 bytes on Linux, so Std becomes 16 bytes and
// an empty text 4.
std::string textBlob(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

LONG setMachineBlob(const std::wstring& path, const wchar_t* name, DWORD type, const std::string& data)
{
    bool created = false;
    if (!createPath(kMachineRoot, path, created))
        return ERROR_REGISTRY_IO_FAILED;
    return setValueLocked(kMachineRoot, path, name, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

// The separator in the prefix keeps neighbours out: for A, the key A\B goes and AB stays. SQL's
// substr counts characters and size() counts bytes, so the path must be ASCII, as the zones path
// is.
void deleteMachineTree(const std::wstring& path)
{
    const std::string prefix = fold(path) + "\\";
    for (const char* sql : {"DELETE FROM vals WHERE root=? AND (lpath=? OR substr(lpath, 1, ?)=?)",
                            "DELETE FROM keys WHERE root=? AND (lpath=? OR substr(lpath, 1, ?)=?)"})
    {
        Stmt st(sql);
        st.bind(1, kMachineRoot).bind(2, fold(path)).bind(3, static_cast<int>(prefix.size())).bind(4, prefix);
        st.step();
    }
}

// "(UTC+hh:mm) <key name>", the offset being the zone's standard time east of UTC.
std::wstring zoneDisplayName(const plat::reg::TimeZoneKey_S& zone)
{
    // Rebuilds the little-endian bias from the record's first four bytes. A bias of -330 is shown
    // as +05:30.
    const uint8_t* p = zone.tzi.data();
    const int32_t bias =
        static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    const int32_t east = -bias;
    // Hours and minutes are split without the sign, which would be lost for offsets under an hour:
    // -30 / 60 is 0.
    const int32_t magnitude = east < 0 ? -east : east;
    wchar_t text[32];
    std::swprintf(text, 32, L"(UTC%lc%02d:%02d) ", east < 0 ? L'-' : L'+', magnitude / 60, magnitude % 60);
    return text + zone.keyName;
}

// The machine keys Linux lacks are written into the store the first time it is opened, and
// the time zones again whenever ICU's zone data changes. Caller holds the lock.
std::string storedMachineText(const std::wstring& path, const char* lname)
{
    // lname is bound as it stands, so callers must pass it in folded form, as with productname.
    Stmt st("SELECT data FROM vals WHERE root=? AND lpath=? AND lname=?");
    st.bind(1, kMachineRoot).bind(2, fold(path)).bind(3, std::string(lname));
    if (!st.stepRow())
        return std::string("\x01"); // no blob of a text is one byte long
    int bytes = 0;
    const void* blob = st.columnBlob(0, &bytes);
    return blob && bytes > 0 ? std::string(static_cast<const char*>(blob), static_cast<size_t>(bytes)) : std::string();
}

void ensureMachineKeys()
{
    g_db.exec("CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);");
    // The suffix names the layout of the generated keys, so a store written before a value was
    // added is regenerated.
    const std::string version = plat::reg::timeZoneDataVersion() + "+display";
    // Stays empty for a new store, while version has its suffix even when ICU reports no data
    // version, so the two differ and the zones are generated.
    std::string stored;
    {
        Stmt st("SELECT value FROM meta WHERE name='tzdata'");
        if (st.stepRow())
            stored = st.columnTextA(0);
    }
    const std::wstring zones = plat::reg::kTimeZonesPath;
    const bool zonesDue = stored != version || !keyExists(kMachineRoot, zones);
    const std::wstring cv = plat::reg::kCurrentVersionPath;
    const auto os = plat::reg::readOsRelease();
    const std::string product = textBlob(os.productName);
    const std::string osVersion = textBlob(os.currentVersion);
    // Most starts find every key as it should be: they leave the store unwritten (no write lock
    // taken, nothing for a full disk to refuse).
    if (!zonesDue && storedMachineText(cv, "productname") == product &&
        storedMachineText(cv, "currentversion") == osVersion)
        return;
    CSqliteWriteTxn txn(g_db);
    if (!txn.isActive())
        return;
    bool ok = true;
    if (zonesDue)
    {
        // Removed whole, so that zones ICU no longer lists do not linger among the new ones.
        deleteMachineTree(zones);
        bool created = false;
        ok = createPath(kMachineRoot, zones, created);
        for (const auto& zone : plat::reg::windowsTimeZones())
        {
            if (!ok)
                break;
            const std::wstring path = zones + L"\\" + zone.keyName;
            const std::string tzi(reinterpret_cast<const char*>(zone.tzi.data()), zone.tzi.size());
            ok = setMachineBlob(path, L"Display", REG_SZ, textBlob(zoneDisplayName(zone))) == ERROR_SUCCESS &&
                 setMachineBlob(path, L"Std", REG_SZ, textBlob(zone.standardName)) == ERROR_SUCCESS &&
                 setMachineBlob(path, L"TZI", REG_BINARY, tzi) == ERROR_SUCCESS;
        }
        // Written in the same transaction as the zones and after the last of them, so that the
        // stored version stands for a complete set.
        Stmt st("INSERT OR REPLACE INTO meta(name, value) VALUES('tzdata', ?)");
        st.bind(1, version);
        ok = ok && st.stepDone();
    }
    ok = ok && setMachineBlob(cv, L"ProductName", REG_SZ, product) == ERROR_SUCCESS &&
         setMachineBlob(cv, L"CurrentVersion", REG_SZ, osVersion) == ERROR_SUCCESS;
    txn.finish(ok);
}
} // namespace

// Success gives the caller a new handle to release with RegCloseKey, also when subKey is null or
// empty and the handle names the parent itself.
LONG RegOpenKeyExW(HKEY parent, const wchar_t* subKey, DWORD, REGSAM access, HKEY* result)
{
    if (!validKey(parent) || !result)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    std::wstring path = joinPath(parent->path, subKey);
    if (!keyFound(parent->root, path))
        return ERROR_FILE_NOT_FOUND;
    *result = new RegKey_S{parent->root, path, access, false};
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY parent, const wchar_t* subKey, DWORD, REGSAM access, HKEY* result,
                     DWORD* disposition)
{
    if (!validKey(parent) || !result)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    std::wstring path = joinPath(parent->path, subKey);
    bool created = false;
    if (!keyFound(parent->root, path))
    {
        // Existing machine keys open as usual; a missing one is not created for callers.
        if (parent->root == kMachineRoot)
            return ERROR_ACCESS_DENIED;
        // The key and its missing parents go into one transaction, and the handle is made after
        // the commit has succeeded.
        CSqliteWriteTxn txn(g_db);
        if (!txn.isActive() || !createPath(parent->root, path, created) || !txn.commit())
            return ERROR_REGISTRY_IO_FAILED;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = new RegKey_S{parent->root, path, access, false};
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!key->predefined)
        delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size)
{
    if (!validKey(key))
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    if (key->root == kMachineRoot)
    {
        // A null name means the default value, which is kept under the empty name.
        const StoredValue_S* v = machineValue(key->path, name ? name : L"");
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = static_cast<DWORD>(v->type);
        return copyOut(v->data.data(), static_cast<DWORD>(v->data.size()), data, size);
    }
    Stmt st("SELECT type, data FROM vals WHERE root=? AND lpath=? AND lname=?");
    st.bind(1, key->root).bind(2, fold(key->path)).bind(3, fold(name ? name : L""));
    if (!st.stepRow())
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = static_cast<DWORD>(st.columnInt(0));
    // The blob belongs to st, so it is copied out before st is reset at the end of the function.
    int n = 0;
    const void* blob = st.columnBlob(1, &n);
    return copyOut(blob, static_cast<DWORD>(n), data, size);
}

LONG RegSetValueExW(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size)
{
    if (!validKey(key) || (size && !data))
        return ERROR_INVALID_PARAMETER;
    if (key->root == kMachineRoot)
        return ERROR_ACCESS_DENIED;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    return setValueLocked(key->root, key->path, name, type, data, size);
}

LONG RegDeleteValueW(HKEY key, const wchar_t* name)
{
    if (!validKey(key))
        return ERROR_INVALID_HANDLE;
    if (key->root == kMachineRoot)
        return ERROR_ACCESS_DENIED;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    g_valueWalk.reset();
    Stmt st("DELETE FROM vals WHERE root=? AND lpath=? AND lname=?");
    st.bind(1, key->root).bind(2, fold(key->path)).bind(3, fold(name ? name : L""));
    if (!st.stepDone())
        return ERROR_REGISTRY_IO_FAILED;
    // Deleting no row is a success to SQLite, so the count tells whether the value was there; the
    // lock keeps other threads from changing it in between.
    return g_db.changes() > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyW(HKEY parent, const wchar_t* subKey)
{
    if (!validKey(parent))
        return ERROR_INVALID_HANDLE;
    if (parent->root == kMachineRoot)
        return ERROR_ACCESS_DENIED;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    const std::wstring path = joinPath(parent->path, subKey);
    if (path.empty())
        return ERROR_ACCESS_DENIED;
    if (!keyExists(parent->root, path))
        return ERROR_FILE_NOT_FOUND;
    {
        // A key with subkeys is refused, since they would be left without a parent. The braces end
        // this query before the transaction starts.
        Stmt st("SELECT 1 FROM keys WHERE root=? AND lparent=? LIMIT 1");
        st.bind(1, parent->root).bind(2, fold(path));
        if (st.stepRow())
            return ERROR_ACCESS_DENIED;
    }
    g_valueWalk.reset();
    CSqliteWriteTxn txn(g_db);
    if (!txn.isActive())
        return ERROR_REGISTRY_IO_FAILED;
    Stmt dv("DELETE FROM vals WHERE root=? AND lpath=?");
    dv.bind(1, parent->root).bind(2, fold(path));
    Stmt dk("DELETE FROM keys WHERE root=? AND lpath=?");
    dk.bind(1, parent->root).bind(2, fold(path));
    if (!dv.stepDone() || !dk.stepDone())
        return ERROR_REGISTRY_IO_FAILED;
    // The destructors run after the commit, so the statements are reset by hand to be idle when it
    // executes.
    dv.reset();
    dk.reset();
    return txn.commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

namespace
{
LONG enumeratedOut(const StoredValue_S& v, wchar_t* name, DWORD* nameLength, DWORD* type, BYTE* data, DWORD* size)
{
    // The name goes first: if it does not fit, type and data are left alone. If the data does not
    // fit, the name has already been written.
    const LONG rc = copyName(v.name, name, nameLength);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = static_cast<DWORD>(v.type);
    return copyOut(v.data.data(), static_cast<DWORD>(v.data.size()), data, size);
}
} // namespace

LONG RegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* nameLength, DWORD* type, BYTE* data,
                   DWORD* size)
{
    if (!validKey(key))
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    if (key->root == kMachineRoot)
    {
        const MachineTree_S& tree = machineTree();
        const auto found = tree.values.find(fold(key->path));
        if (found == tree.values.end() || index >= found->second.size())
            return ERROR_NO_MORE_ITEMS;
        return enumeratedOut(found->second[index], name, nameLength, type, data, size);
    }
    const std::string lpath = fold(key->path);
    // Index 0 reads afresh; later indexes reuse the list while it belongs to the same key.
    // Deleting a value drops the list and the numbering closes up: with a, b, c, deleting a and
    // then asking for index 1 gives c.
    if (index == 0 || !g_valueWalk || g_valueWalk->root != key->root || g_valueWalk->lpath != lpath)
    {
        ValueWalk_S walk{key->root, lpath, {}};
        Stmt st("SELECT lname, name, type, data FROM vals WHERE root=? AND lpath=? ORDER BY rowid");
        st.bind(1, key->root).bind(2, lpath);
        while (st.stepRow())
            walk.values.push_back(storedValue(st, 0));
        g_valueWalk = std::move(walk);
    }
    if (index >= g_valueWalk->values.size())
        return ERROR_NO_MORE_ITEMS;
    return enumeratedOut(g_valueWalk->values[index], name, nameLength, type, data, size);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* nameLength)
{
    if (!validKey(key))
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    if (key->root == kMachineRoot)
    {
        const MachineTree_S& tree = machineTree();
        const auto found = tree.children.find(fold(key->path));
        if (found == tree.children.end() || index >= found->second.size())
            return ERROR_NO_MORE_ITEMS;
        return copyName(lastSegment(found->second[index]), name, nameLength);
    }
    // User subkeys are fetched by position with one query per call, so deleting a key between
    // calls moves the later ones down by one.
    Stmt st("SELECT name FROM keys WHERE root=? AND lparent=? ORDER BY rowid LIMIT 1 OFFSET ?");
    st.bind(1, key->root).bind(2, fold(key->path)).bind(3, static_cast<int>(index));
    if (!st.stepRow())
        return ERROR_NO_MORE_ITEMS;
    const std::wstring full = plat::utf8ToWide(st.columnTextA(0));
    return copyName(lastSegment(full), name, nameLength);
}

LONG RegQueryInfoKeyW(HKEY key, DWORD* subKeyCount, DWORD* valueCount)
{
    if (!validKey(key))
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    // Tells a deleted key from an empty one, as both would count zero.
    if (!keyFound(key->root, key->path))
        return ERROR_KEY_DELETED;
    if (key->root == kMachineRoot)
    {
        const MachineTree_S& tree = machineTree();
        const auto kids = tree.children.find(fold(key->path));
        const auto vals = tree.values.find(fold(key->path));
        if (subKeyCount)
            *subKeyCount = static_cast<DWORD>(kids == tree.children.end() ? 0 : kids->second.size());
        if (valueCount)
            *valueCount = static_cast<DWORD>(vals == tree.values.end() ? 0 : vals->second.size());
        return ERROR_SUCCESS;
    }
    if (subKeyCount)
    {
        Stmt st("SELECT COUNT(*) FROM keys WHERE root=? AND lparent=?");
        st.bind(1, key->root).bind(2, fold(key->path));
        // COUNT(*) yields a row even when nothing matches, so there is a 0 to read.
        st.step();
        *subKeyCount = static_cast<DWORD>(st.columnInt(0));
    }
    if (valueCount)
    {
        Stmt st("SELECT COUNT(*) FROM vals WHERE root=? AND lpath=?");
        st.bind(1, key->root).bind(2, fold(key->path));
        st.step();
        *valueCount = static_cast<DWORD>(st.columnInt(0));
    }
    return ERROR_SUCCESS;
}

namespace plat::reg
{
// Open handles stay usable because they hold paths: after the switch they name the same paths in
// the new file, which the next call that needs the store opens.
void setStoreFile(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    closeStore();
    g_file = path;
}

std::string storeFile()
{
    std::lock_guard lock(g_mutex);
    return g_file ? *g_file : defaultFile();
}

// BEGIN IMMEDIATE asks for the write lock at once, so a store that opens but cannot be written
// shows here; the rollback leaves it unchanged.
bool storeUsable()
{
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return false;
    if (!g_db.exec("BEGIN IMMEDIATE"))
        return false;
    return g_db.exec("ROLLBACK");
}

LONG setMachineValue(const wchar_t* subKey, const wchar_t* name, DWORD type, const BYTE* data, DWORD size)
{
    std::lock_guard lock(g_mutex);
    if (!openStore())
        return ERROR_REGISTRY_IO_FAILED;
    const std::wstring path = joinPath(L"", subKey);
    // Dropped before writing, so a failure halfway also leaves no copy that differs from the
    // store.
    g_machine.reset();
    bool created = false;
    if (!createPath(kMachineRoot, path, created))
        return ERROR_REGISTRY_IO_FAILED;
    return setValueLocked(kMachineRoot, path, name, type, data, size);
}
} // namespace plat::reg
