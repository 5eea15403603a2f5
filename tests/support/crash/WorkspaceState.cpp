#include "support/crash/WorkspaceState.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
std::string digestOf(const std::string& bytes)
{
    // FNV-1a, 64 bits: the fixtures are small and an accidental match is what matters.
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    std::ostringstream out;
    out << std::hex << h << ':' << bytes.size();
    return out.str();
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

// A zip by what it holds: each entry's name, CRC and size from the central directory, which
// leaves out the times the entries were made at. Empty when it is no whole zip.
std::string zipContent(const std::string& b)
{
    if (b.size() < 22 || b.compare(0, 4, "PK\x03\x04") != 0)
        return {};
    const size_t end = b.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > b.size())
        return {};
    const size_t count = le(b, end + 10, 2);
    size_t at = le(b, end + 16, 4);
    std::string content = "zip:";
    for (size_t n = 0; n < count; ++n)
    {
        if (at + 46 > b.size() || le(b, at, 4) != 0x02014b50)
            return {};
        const size_t nameLength = le(b, at + 28, 2);
        if (at + 46 + nameLength > b.size())
            return {};
        content += b.substr(at + 46, nameLength) + '/' + std::to_string(le(b, at + 16, 4)) + '/' +
                   std::to_string(le(b, at + 24, 4)) + ';';
        at += 46 + nameLength + le(b, at + 30, 2) + le(b, at + 32, 2);
    }
    return content;
}

bool isDatabase(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    return in.gcount() == 16 && std::string(head, 16) == std::string("SQLite format 3\0", 16);
}

bool isSessionFile(const std::string& name)
{
    static const std::regex session(R"(^(sess|sana)_\d+\.db$)");
    return std::regex_match(name, session);
}

std::string columnText(sqlite3_stmt* stmt, int col)
{
    switch (sqlite3_column_type(stmt, col))
    {
    case SQLITE_NULL:
        return "N";
    case SQLITE_INTEGER:
    {
        // A time stamp of the run itself (a track's change time) differs between any two runs:
        // the moment, not its value, is what the states share.
        const int64_t value = sqlite3_column_int64(stmt, col);
        const int64_t now = std::time(nullptr);
        if (value > now - 2 * 86400 && value < now + 86400)
            return "Inow";
        return "I" + std::to_string(value);
    }
    case SQLITE_FLOAT:
    {
        std::ostringstream out;
        out.precision(17);
        out << 'F' << sqlite3_column_double(stmt, col);
        return out.str();
    }
    case SQLITE_TEXT:
    {
        // As UTF-8 whatever the file's encoding, so that names read as the program writes them.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        const std::string value(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
        // The same time kept as text (an analysis names its track's change time so).
        if (!value.empty() && value.size() <= 12 &&
            value.find_first_not_of("0123456789") == std::string::npos)
        {
            const int64_t stamp = std::stoll(value);
            const int64_t now = std::time(nullptr);
            if (stamp > now - 2 * 86400 && stamp < now + 86400)
                return "Tnow";
        }
        return "B" + value;
    }
    default:
    {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, col));
        return "B" + std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
    }
    }
}

// `sink(key, row)` for every schema object and every row; false when the file cannot be read.
bool readDatabase(const fs::path& path, const std::function<void(const std::string&, const std::string&)>& sink)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    std::vector<std::pair<std::string, bool>> tables;
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name", -1, &stmt,
                                 nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(stmt) == SQLITE_ROW)
    {
        const std::string type = columnText(stmt, 0);
        const std::string name = columnText(stmt, 1).substr(1);
        if (name == "sqlite_sequence")
            continue; // ids given out may only grow; checked apart
        // The stores make the tables of their change records the first time a change needs one
        // and keep them: such a table appearing is no part of the change (its rows are compared).
        std::string plain;
        for (char c : name)
            if (c != '\0')
                plain += c;
        const bool record = plain == "ImportPending" || plain == "ReanalysisPending" ||
                            plain == "RemovalPending" || plain == "KeptListIds" || plain == "TrackChanges";
        if (!record)
            sink("schema:" + name, columnText(stmt, 2));
        if (type == "Btable")
        {
            const std::string sql = columnText(stmt, 2);
            tables.emplace_back(name, sql.find("WITHOUT ROWID") == std::string::npos);
        }
    }
    sqlite3_finalize(stmt);
    for (const auto& [table, hasRowid] : tables)
    {
        const std::string sql = std::string("SELECT ") + (hasRowid ? "rowid, " : "") + "* FROM \"" + table + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        {
            ok = false;
            continue;
        }
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
        {
            std::string row;
            for (int c = hasRowid ? 1 : 0; c < sqlite3_column_count(stmt); ++c)
                row += columnText(stmt, c) + '\x1f';
            sink(table + ":" + (hasRowid ? columnText(stmt, 0).substr(1) : digestOf(row)), row);
        }
        ok = ok && step == SQLITE_DONE;
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ok;
}

// Restored files bear times from this second on, one second each, so that no two share one.
constexpr time_t kRestoredFrom = 1000000000;
constexpr time_t kRestoredUntil = kRestoredFrom + 100000000;
time_t g_nextRestored = kRestoredFrom;

// A file as the file system last changed it; equal only while nothing wrote to it, put another
// file in its place or changed its times.
struct Stamp_S
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const Stamp_S& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

bool stampOf(const fs::path& path, Stamp_S* stamp)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

// A file restoreFolder put there and nothing touched since.
bool isRestored(const Stamp_S& stamp)
{
    return stamp.mtime.tv_sec >= kRestoredFrom && stamp.mtime.tv_sec < kRestoredUntil;
}

struct Restored_S
{
    std::string from;
    Stamp_S stamp;
};
// Restored path -> the copy it came from and how it was left.
std::map<std::string, Restored_S> g_restored;

// What the capture read of a restored, untouched file, by path and stamp.
struct Read_S
{
    Stamp_S stamp;
    std::vector<std::pair<std::string, std::string>> entries; // relative key suffix -> digest
};
std::map<std::string, Read_S> g_read;
std::map<std::string, Stamp_S> g_intact;

template <typename F> void forEachFile(const std::vector<crashtest::Folder_S>& folders, F&& f)
{
    for (const crashtest::Folder_S& folder : folders)
    {
        std::error_code ec;
        if (!fs::is_directory(folder.path, ec))
            continue;
        for (fs::recursive_directory_iterator it(folder.path, ec), end; !ec && it != end; it.increment(ec))
        {
            std::error_code typeEc;
            if (it->is_regular_file(typeEc))
                f(folder, it->path());
        }
    }
}
} // namespace

namespace
{
// Whether two files hold the same bytes, read side by side (a copy before every write compares
// the whole workspace each time: no whole-file buffers).
bool sameBytes(const fs::path& a, const fs::path& b)
{
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    static thread_local char bufA[1 << 16];
    static thread_local char bufB[1 << 16];
    while (same)
    {
        const ssize_t na = ::read(fa, bufA, sizeof bufA);
        ssize_t nb = 0;
        while (na > 0 && nb < na)
        {
            const ssize_t got = ::read(fb, bufB + nb, static_cast<size_t>(na - nb));
            if (got <= 0)
                break;
            nb += got;
        }
        same = na >= 0 && nb == (na > 0 ? na : 0) && std::memcmp(bufA, bufB, static_cast<size_t>(nb)) == 0;
        if (na <= 0)
            break;
    }
    if (same && ::read(fb, bufB, 1) != 0)
        same = false;
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}
} // namespace

namespace
{
// Nanoseconds since 1970 of a status time.
int64_t nanos(const struct statx_timestamp& t)
{
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// When `path` was made (0 when the file system does not say), and when its content or entry last
// changed: a change time cannot be set back, as a modification time can.
int64_t bornAt(const fs::path& path)
{
    struct statx st = {};
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &st) == 0 && (st.stx_mask & STATX_BTIME) ? nanos(st.stx_btime)
                                                                                                : 0;
}

int64_t changedAt(const fs::path& path)
{
    struct statx st = {};
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_CTIME, &st) == 0 ? nanos(st.stx_ctime)
                                                                                       : INT64_MAX;
}
} // namespace

void crashtest::keepFolder(const std::string& from, const std::string& to, const std::string& previous)
{
    // A file unchanged since well before the earlier copy was begun is as it is there (the file
    // system's clock runs a tick behind, hence the margin); any other is compared.
    constexpr int64_t kMargin = 50 * 1000000LL;
    const int64_t earlierBegun = previous.empty() ? 0 : bornAt(previous);
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it)
    {
        const fs::path relative = fs::relative(it->path(), from);
        const fs::path copy = fs::path(to) / relative;
        if (it->is_directory() && !it->is_symlink())
        {
            fs::create_directories(copy);
            continue;
        }
        if (it->is_regular_file() && !previous.empty())
        {
            const fs::path earlier = fs::path(previous) / relative;
            std::error_code ec;
            if (fs::is_regular_file(earlier, ec) && fs::file_size(earlier, ec) == it->file_size() &&
                ((earlierBegun > kMargin && changedAt(it->path()) < earlierBegun - kMargin) ||
                 sameBytes(earlier, it->path())))
            {
                fs::create_hard_link(earlier, copy, ec);
                if (!ec)
                    continue;
            }
        }
        fs::copy(it->path(), copy, fs::copy_options::copy_symlinks);
    }
}

void crashtest::restoreFolder(const std::string& from, const std::string& to)
{
    const fs::path source(from);
    const fs::path target(to);
    fs::create_directories(target);
    // What is there and is not in the copy, or is not as the last restore left it, goes.
    std::vector<fs::path> gone;
    for (fs::recursive_directory_iterator it(target), end; it != end; ++it)
    {
        const fs::path rel = fs::relative(it->path(), target);
        const fs::path there = source / rel;
        std::error_code ec;
        const fs::file_status own = it->symlink_status();
        const fs::file_status theirs = fs::symlink_status(there, ec);
        if (fs::is_directory(own) && fs::is_directory(theirs))
            continue;
        if (fs::is_directory(own))
            it.disable_recursion_pending();
        Stamp_S stamp;
        const auto known = g_restored.find(it->path().string());
        const bool kept = fs::is_regular_file(own) && fs::is_regular_file(theirs) && known != g_restored.end() &&
                          known->second.from == there.string() && stampOf(it->path(), &stamp) &&
                          stamp == known->second.stamp;
        if (!kept)
            gone.push_back(it->path());
    }
    for (const fs::path& path : gone)
    {
        g_restored.erase(path.string());
        fs::remove_all(path);
    }
    for (fs::recursive_directory_iterator it(source), end; it != end; ++it)
    {
        const fs::path here = target / fs::relative(it->path(), source);
        if (it->is_directory())
        {
            fs::create_directories(here);
            continue;
        }
        std::error_code ec;
        if (fs::exists(fs::symlink_status(here, ec)))
            continue;
        fs::copy(it->path(), here, fs::copy_options::copy_symlinks);
        Stamp_S stamp;
        if (!it->is_regular_file())
            continue;
        const timespec times[2] = {{g_nextRestored, 0}, {g_nextRestored, 0}};
        if (++g_nextRestored == kRestoredUntil)
            g_nextRestored = kRestoredFrom;
        if (::utimensat(AT_FDCWD, here.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 && stampOf(here, &stamp))
            g_restored[here.string()] = {it->path().string(), stamp};
    }
}

crashtest::State_T crashtest::captureState(const std::vector<Folder_S>& folders,
                                           const std::vector<std::string>& ignored)
{
    auto skipped = [&ignored](const fs::path& path) {
        const std::string name = path.filename().string();
        for (const std::string& part : ignored)
            if (name.find(part) != std::string::npos)
                return true;
        return false;
    };
    // A restored file untouched since (and a database without a journal beside it, which would
    // change what it reads as) is what it was the last time it was read.
    auto remembered = [](const fs::path& path, Stamp_S* stamp) -> const Read_S* {
        if (!stampOf(path, stamp) || !isRestored(*stamp))
            return nullptr;
        std::error_code ec;
        if (fs::exists(path.string() + "-journal", ec) || fs::exists(path.string() + "-wal", ec))
            return nullptr;
        const auto it = g_read.find(path.string());
        return it != g_read.end() && it->second.stamp == *stamp ? &it->second : nullptr;
    };
    auto remember = [](const fs::path& path, const Stamp_S& stamp, std::vector<std::pair<std::string, std::string>> entries) {
        if (isRestored(stamp))
            g_read[path.string()] = {stamp, std::move(entries)};
    };
    State_T state;
    std::vector<std::pair<std::string, fs::path>> databases;
    std::vector<std::pair<std::string, fs::path>> others;
    forEachFile(folders, [&](const Folder_S& folder, const fs::path& path) {
        if (skipped(path))
            return;
        std::string key = folder.label + "/" + fs::relative(path, folder.path).string();
        (isDatabase(path) ? databases : others).emplace_back(std::move(key), path);
    });
    for (const auto& [key, path] : databases)
    {
        Stamp_S stamp;
        if (const Read_S* read = remembered(path, &stamp))
        {
            for (const auto& [suffix, digest] : read->entries)
                state[key + suffix] = digest;
            continue;
        }
        std::vector<std::pair<std::string, std::string>> entries;
        if (isSessionFile(path.filename().string()))
        {
            std::string all;
            const bool ok = readDatabase(path, [&all](const std::string& k, const std::string& row) {
                all += k + '\x1e' + row + '\x1d';
            });
            entries.emplace_back("", ok ? digestOf(all) : "unreadable");
        }
        else if (!readDatabase(path, [&](const std::string& k, const std::string& row) {
                     entries.emplace_back("#" + k, digestOf(row));
                 }))
            entries = {{"", "unreadable"}};
        for (const auto& [suffix, digest] : entries)
            state[key + suffix] = digest;
        Stamp_S after;
        if (stampOf(path, &after) && after == stamp)
            remember(path, stamp, std::move(entries));
    }
    // After the databases: a journal they rolled back is gone by now.
    for (const auto& [key, path] : others)
    {
        std::error_code ec;
        if (!fs::exists(path, ec))
            continue;
        Stamp_S stamp;
        if (const Read_S* read = remembered(path, &stamp))
        {
            state[key] = read->entries.front().second;
            continue;
        }
        const std::string bytes = readAll(path);
        const std::string zip = zipContent(bytes);
        state[key] = digestOf(zip.empty() ? bytes : zip);
        remember(path, stamp, {{"", state[key]}});
    }
    return state;
}

testing::AssertionResult crashtest::wholeOrAbsent(const State_T& before, const State_T& after, const State_T& now,
                                                  const std::function<std::string(const std::string&)>& groupOf)
{
    static const std::string kAbsent = "(absent)";
    auto valueIn = [](const State_T& s, const std::string& key) {
        const auto it = s.find(key);
        return it == s.end() ? kAbsent : it->second;
    };
    std::set<std::string> keys;
    for (const State_T* s : {&before, &after, &now})
        for (const auto& [key, value] : *s)
            keys.insert(key);
    std::ostringstream bad;
    // Per group: an entry seen in the before state, and one in the after state.
    std::map<std::string, std::pair<std::string, std::string>> groups;
    for (const std::string& key : keys)
    {
        const std::string b = valueIn(before, key), a = valueIn(after, key), n = valueIn(now, key);
        if (n != b && n != a)
        {
            bad << key << (b == kAbsent && a == kAbsent ? " left behind" : " neither as it was nor as it becomes")
                << "; ";
            continue;
        }
        if (a == b || !groupOf)
            continue;
        const std::string group = groupOf(key);
        if (group.empty())
            continue;
        auto& seen = groups[group];
        (n == b ? seen.first : seen.second) = key;
    }
    for (const auto& [group, seen] : groups)
        if (!seen.first.empty() && !seen.second.empty())
            bad << group << " half changed (" << seen.second << " changed, " << seen.first << " not); ";
    if (bad.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << bad.str();
}

testing::AssertionResult crashtest::databasesIntact(const std::vector<Folder_S>& folders)
{
    std::ostringstream bad;
    forEachFile(folders, [&bad](const Folder_S&, const fs::path& path) {
        if (!isDatabase(path))
            return;
        // A restored database untouched since was checked when it was first restored.
        Stamp_S stamp;
        std::error_code ec;
        const bool restored = stampOf(path, &stamp) && isRestored(stamp) &&
                              !fs::exists(path.string() + "-journal", ec) && !fs::exists(path.string() + "-wal", ec);
        if (restored)
        {
            const auto it = g_intact.find(path.string());
            if (it != g_intact.end() && it->second == stamp)
                return;
        }
        sqlite3* db = nullptr;
        std::string answer = "cannot open";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        if (answer != "ok")
            bad << path.string() << ": " << answer << "; ";
        else if (Stamp_S after; restored && stampOf(path, &after) && after == stamp)
            g_intact[path.string()] = stamp;
    });
    if (bad.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << bad.str();
}

std::string crashtest::sessionOf(const std::string& entry)
{
    static const std::regex file(R"((?:^|/)[a-z]+_(\d+)\.(?:db|txt|bcn)$)");
    static const std::regex row(R"(sessionList\.db#(?:SessList|ImportPending|RemovalPending):(\d+)$)");
    std::smatch m;
    if (std::regex_search(entry, m, row) || std::regex_search(entry, m, file))
        return "session " + m[1].str();
    return {};
}
