/*
 * Holds what the export and the import of a session package must agree on: entry names, the
 * summary and roadbook texts, and how text and numbers are read back. The export builds its names
 * and texts here and takes its database snapshots through the backup copy. The import reads lines
 * and numbers with the lenient readers, checks a packaged database before moving it into the
 * workspace, and looks for an existing track with the same gate lines. The summary's keys and
 * their order are a contract with the import's parser, so the two change together. The functions
 * keep no state between calls.
 */
#include "SessPackageFormat.h"

#include "LocalTrackDb.h"
#include "LocaleScopeC.h"
#include "RegistrySetting.h"
#include "ReplaceTextFile.h"
#include "ShellHelpers.h"
#include "StdioFileEx.h"
#include "StorePath.h"
#include "zqPath.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <thread>

namespace
{
std::string narrow(const CString& path)
{
    return plat::wideToUtf8(path.str());
}

bool isDigits(const std::wstring& text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

// Number forms of the entry names never carry a sign or leading zeros.
bool isIndex(const std::wstring& text)
{
    // Nine digits at most keeps the value within an int (999999999 is below 2147483647), so a
    // later conversion cannot overflow. "0" and "12" pass; "", "007" and "-1" do not.
    return isDigits(text) && (text == L"0" || text[0] != L'0') && text.size() <= 9;
}

bool pathExists(const std::string& path)
{
    struct stat st
    {
    };
    // Uses lstat, so a symbolic link counts as present even when its target does not exist.
    return ::lstat(path.c_str(), &st) == 0;
}
} // namespace

CString packageEntryName(const wchar_t* kind, int n, const wchar_t* extension)
{
    CString name;
    name.Format(L"%s_%d.%s", kind, n, extension);
    return name;
}

bool isPackageEntryName(const CString& name)
{
    static const wchar_t* const kForms[][2] = {{L"bcn_", L".bcn"},     {L"bcn_", L".bcns"},
                                               {L"sess_", L".db"},     {L"sana_", L".db"},
                                               {L"summary_", L".txt"}, {L"roadbook_", L".txt"}};
    const std::wstring& text = name.str();
    for (const auto& form : kForms)
    {
        const std::wstring prefix = form[0];
        const std::wstring suffix = form[1];
        // The strict length test leaves at least one character for the number and keeps prefix and
        // suffix from overlapping. "sess_12.db" has 10 characters, less 5 and 3, so "12" goes to
        // the index test; "sess_.db" has nothing left and fails.
        if (text.size() > prefix.size() + suffix.size() && text.starts_with(prefix) &&
            text.ends_with(suffix) &&
            isIndex(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size())))
            return true;
    }
    return false;
}

bool isPlainFileName(const CString& name)
{
    return zqIsPlainFileName(name.GetString());
}

CString makeSessionSummaryText(const SessList_S& session, bool includeDriver, bool includeNote,
                               const CString& roadbookName)
{
    const wchar_t* const crlf = L"\r\n";
    const CString driver = includeDriver && !session.driver.IsEmpty() ? session.driver : CString(L"--");
    CString text;
    {
        // In force only for this block: %f would otherwise take the user's decimal separator,
        // while the reader expects a point.
        LocaleScopeC cLocale;
        // Each key stands on its own line with its value on the next. The import reads sName only
        // when it directly follows the mapId value, so those two pairs must stay adjacent. A
        // negative mapId is written as 0.
        text.Format(L"driver%s%s%sdevModel%s%d%sraceType%s%d%sdragType%s%d%smapId%s%d%ssName%s%s%sunit%s%d%s"
                    L"timezone%s%d%scenterLat%s%f%scenterLon%s%f%sstartTime%s%d%scarWeight%s%f%s"
                    L"racerWeight%s%f%sminValidLapTime%s%d%snHz%s%d%s",
                    crlf, driver.GetString(), crlf, crlf, session.devModel, crlf, crlf, session.raceType,
                    crlf, crlf, session.dragType, crlf, crlf, session.mapId > 0 ? session.mapId : 0, crlf,
                    crlf, session.sName.GetString(), crlf, crlf, session.unit, crlf, crlf, session.timezone,
                    crlf, crlf, session.centerLat, crlf, crlf, session.centerLon, crlf, crlf,
                    session.startTime, crlf, crlf, session.carWeight, crlf, crlf, session.racerWeight, crlf,
                    crlf, session.minValidLapTime, crlf, crlf, session.nHz, crlf);
    }
    if (session.raceType == RACE_RALLY && !roadbookName.IsEmpty())
        text += CString(L"roadbook_name") + crlf + roadbookName + crlf;
    // The note comes last and gets no closing line end, so one of several lines cannot shift the
    // key and value pairs before it. The key is written even when the note is left out.
    text += CString(L"desc") + crlf;
    if (includeNote)
        text += session.desc;
    return text;
}

CString makeRoadbookText(const Roadbook_S* rows, int count)
{
    CString text;
    for (int i = 0; rows && i < count; ++i)
        text += rows[i].name + L"]},{[" + rows[i].note + L"\r\n";
    return text;
}

bool writeUnicodeTextFile(const CString& path, const CString& text, int* err)
{
    // An empty text stays an empty file, without a byte-order mark.
    if (text.IsEmpty())
        return plat::replaceFile(plat::wideToUtf8(path.str()), std::string_view(), err);
    return replaceUnicodeTextFile(path, text, err);
}

CString getRoadbookName(const CString& name)
{
    if (!isPlainFileName(name))
        return name;
    std::vector<CString> lines;
    if (readTextLines(getRallyFolder() + L"/" + name + L".txt", lines) && lines.size() >= 2 &&
        lines[0] == L"roadbook_name" && !lines[1].IsEmpty())
        return lines[1];
    return name;
}

bool copyDatabaseFile(const CString& source, const CString& target)
{
    const std::string to = narrow(target);
    std::error_code ec;
    // Done before the source is opened, so that a source that cannot be opened also leaves no old
    // target behind to be taken for a fresh copy.
    std::filesystem::remove(to, ec);

    CSqliteDb src;
    if (!src.open(narrow(source), CSqliteDb::modeReadOnly))
        return false;
    bool ok = false;
    CSqliteDb dst;
    if (dst.open(to))
    {
        if (sqlite3_backup* backup = sqlite3_backup_init(dst.get(), "main", src.get(), "main"))
        {
            // A writer holding the source locked makes a step report busy: wait, within reason.
            int rc = SQLITE_OK;
            // At most 500 tries with 10 ms between them, so about 5 seconds of sleeping before a
            // source that stays locked makes the copy fail.
            for (int tries = 0; tries < 500; ++tries)
            {
                // -1 asks for all remaining pages in one step, so a complete copy ends with
                // SQLITE_DONE; any result but busy or locked ends the loop.
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ok = rc == SQLITE_DONE;
            // Has to run after a failed step too, as it releases the backup, and before either
            // connection closes. It does not report a step that was merely busy, which is why the
            // step's own result is tested first.
            if (sqlite3_backup_finish(backup) != SQLITE_OK)
                ok = false;
        }
    }
    dst.close();
    src.close();
    if (!ok)
        std::filesystem::remove(to, ec);
    return ok;
}

bool isSafePackageDatabase(const CString& path)
{
    const std::string file = narrow(path);
    // A journal or log beside the file would be replayed into what is checked here, but not
    // travel with the file itself.
    for (const char* side : {"-wal", "-journal", "-shm"})
        if (pathExists(file + side))
            return false;
    struct stat st
    {
    };
    // With lstat a symbolic link is seen as the link itself and refused, like a folder or a
    // device.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    CSqliteDb db;
    if (!db.open(file, CSqliteDb::modeReadOnly, CSqliteDb::flagUntrusted))
        return false;
    bool ok = false;
    {
        CSqliteStmt check(db, "PRAGMA quick_check;");
        // A sound database gives exactly one row, "ok"; problems come as other text. The last step
        // makes sure that the query ended normally after that row.
        ok = check.stepRow() && check.columnTextA(0) == "ok" && check.stepDone();
    }
    if (ok)
    {
        // Views, triggers and virtual tables (whose module would run on our reads) are no data.
        // What each entry is comes from SQLite's own reading of the schema, never from its text,
        // which may spell a statement any way SQLite accepts: a virtual table has no pages of its
        // own, and the table list names virtual tables and their modules' shadow tables.
        CSqliteStmt kinds(db, "SELECT COUNT(*) FROM sqlite_schema WHERE type NOT IN ('table','index') OR "
                              "(type = 'table' AND rootpage < 1);");
        ok = kinds.stepRow() && kinds.columnInt(0) == 0 && kinds.stepDone();
    }
    if (ok)
    {
        // Shadow tables have pages of their own and so get past the rootpage test above; here
        // their type gives them away.
        CSqliteStmt tables(
            db, "SELECT COUNT(*) FROM pragma_table_list WHERE schema = 'main' AND type <> 'table';");
        ok = tables.stepRow() && tables.columnInt(0) == 0 && tables.stepDone();
    }
    return ok;
}

bool moveFileNoReplace(const CString& source, const CString& target, int* error)
{
    return plat::moveFileNoReplace(narrow(source), narrow(target), error);
}

CString getSessionsFolder()
{
    return workspaceSessionsFolder();
}

CString getBcnsFolder()
{
    return documentsDataFolder() + L"/maps/bcns";
}

CString getRallyFolder()
{
    return documentsDataFolder() + L"/RallyBeacon";
}

int findTrackByBcnsLines(const std::vector<CString>& lines, const CString& name, const CString& bcnsFolder)
{
    return findTrackByBcnsLines(lines, name, bcnsFolder, CLocalTrackDb::getInstance());
}

int findTrackByBcnsLines(const std::vector<CString>& lines, const CString& name, const CString& bcnsFolder,
                         CLocalTrackDb& tracks)
{
    // An empty gate file also reads as no lines and would otherwise match an empty list.
    if (lines.empty())
        return 0;
    // Lowest id first, so the same gates always name the same track whatever the listing order.
    std::vector<int> ids;
    std::error_code ec;
    const CString folder = bcnsFolder.IsEmpty() ? getBcnsFolder() : bcnsFolder;
    std::filesystem::directory_iterator it(narrow(folder), ec);
    // A folder that cannot be opened sets ec at once, so no ids are collected and the result is 0.
    // An error later on ends the listing with the ids found so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    {
        const std::filesystem::path& file = it->path();
        const std::wstring stem = plat::utf8ToWide(file.stem().string());
        // The index test keeps stoi from throwing. It also skips a name such as "007.bcns", which
        // could not be found again, since the path below is rebuilt from the number as "7.bcns".
        if (file.extension() == ".bcns" && isIndex(stem))
            ids.push_back(std::stoi(plat::wideToUtf8(stem)));
    }
    std::sort(ids.begin(), ids.end());
    for (const int id : ids)
    {
        CString path;
        path.Format(L"%s/%d.bcns", folder.GetString(), id);
        std::vector<CString> theirs;
        // The lines must agree in number, order and text, blank ones included.
        if (!readTextLines(path, theirs) || theirs != lines)
            continue;
        // A gate file whose track row is gone names no track.
        LocalTrack_S track;
        if (!tracks.queryTrackById(id, &track))
            continue;
        // With another name the search goes on, since a higher id may hold the same gates under
        // the wanted name.
        if (name.IsEmpty() || track.fName == name)
            return id;
    }
    return 0;
}

bool readTextLines(const CString& path, std::vector<CString>& lines)
{
    // Cleared before the open, so a caller gets no lines left from an earlier file when this one
    // cannot be opened.
    lines.clear();
    CStdioFileEx file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText))
        return false;
    // A read error ends the loop but keeps the lines read so far, and the result is still true: it
    // says that the file was opened, not that it was read to its end.
    try
    {
        CString line;
        while (file.ReadString(line))
            lines.push_back(line);
    }
    catch (const CFileException&)
    {}
    file.Close();
    return true;
}

int parsePackageInt(const CString& text)
{
    const wchar_t* p = text.GetString();
    while (std::iswspace(static_cast<wint_t>(*p)))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
    {
        value = value * 10 + (*p - L'0');
        // Capping at one above INT_MAX on each digit keeps the sum from overflowing however long
        // the text is, and still leaves room for the lowest int. "-9999999999" is capped at
        // 2147483648 and negated to INT_MIN; "9999999999" is capped alike and then lowered to
        // INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

double parsePackageDouble(const CString& text)
{
    LocaleScopeC cLocale;
    // Also accepts "inf" and "nan", so a caller has to check the range or finiteness of the result
    // itself.
    return std::wcstod(text.GetString(), nullptr);
}
