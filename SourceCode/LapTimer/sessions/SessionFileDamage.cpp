#include "SessionFileDamage.h"

#include "BeaconLines.h"
#include "GateLine.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "StorePath.h"

#include "Platform/Utf.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cwctype>

namespace
{
// The file's own answer: not a database, or malformed.
bool saysDamaged(int code)
{
    return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT;
}
} // namespace

bool CSessionFileDamage::storeReadable(const CString& path, CString* reason)
{
    sqlite3* db = nullptr;
    const std::string file = plat::wideToUtf8(path.str());
    // Read-only, and never made: a look must not create or change anything.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        sqlite3_close(db);
        return true;
    }
    sqlite3_busy_timeout(db, 5000);
    bool readable = true;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
    {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const std::string answer = text ? text : "";
            if (answer != "ok")
            {
                readable = false;
                *reason = CString(plat::utf8ToWide(answer));
            }
        }
        else if (saysDamaged(sqlite3_extended_errcode(db)))
        {
            readable = false;
            *reason = CString(plat::utf8ToWide(sqlite3_errmsg(db)));
        }
    }
    else if (saysDamaged(sqlite3_extended_errcode(db)))
    {
        readable = false;
        *reason = CString(plat::utf8ToWide(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return readable;
}

bool CSessionFileDamage::gateFileReadable(const CString& path)
{
    struct stat st;
    if (::stat(plat::wideToUtf8(path.str()).c_str(), &st) != 0 || st.st_size == 0)
        return true;
    std::vector<CString> lines;
    if (!readTextLines(path, &lines))
        return true;
    if (!validGateLines(lines).empty())
        return true;
    // No gate: only a file with nothing written in it is a track without gates yet.
    for (const CString& line : lines)
        for (wchar_t c : line.str())
            if (!std::iswspace(static_cast<wint_t>(c)) && c != L'\xfeff')
                return false;
    return true;
}

CString CSessionFileDamage::gateFileOf(const SessList_S& session) const
{
    if (m_strDataFolder.IsEmpty() || !isCircuitSession(&session))
        return CString();
    CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
    LocalTrack_S track;
    if (session.mapId > 0 ? tracks.queryTrackByMapId(session.mapId, &track)
                          : tracks.queryTrackByName(session.sName, &track))
    {
        CString path;
        path.Format(L"%s/maps/bcns/%d.bcns", m_strDataFolder.GetString(), track.id);
        return path;
    }
    return CString();
}

bool CSessionFileDamage::cachedReadable(const CString& path, bool store, CString* reason)
{
    struct stat st;
    if (path.IsEmpty() || ::stat(plat::wideToUtf8(path.str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    Seen_S& seen = m_seen[path.str()];
    const long long changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    if (seen.size != static_cast<long long>(st.st_size) || seen.changed != changed)
    {
        seen.size = static_cast<long long>(st.st_size);
        seen.changed = changed;
        seen.reason.Empty();
        seen.readable = store ? storeReadable(path, &seen.reason) : gateFileReadable(path);
    }
    *reason = seen.reason;
    return seen.readable;
}

std::vector<CSessionFileDamage::Damaged_S> CSessionFileDamage::check(const SessList_S& session)
{
    std::vector<Damaged_S> damaged;
    if (session.id <= 0)
        return damaged;
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    const std::pair<Kind_E, CString> files[] = {
        {Kind_E::kPoints, sessDbPath(workspace, session.id)},
        {Kind_E::kAnalysis, sanaDbPath(workspace, session.id)},
        {Kind_E::kGates, gateFileOf(session)},
    };
    for (const auto& [kind, path] : files)
    {
        CString reason;
        if (!cachedReadable(path, kind != Kind_E::kGates, &reason))
            damaged.push_back({kind, path, reason});
    }
    return damaged;
}

CString sessionFileDamageText(const CSessionFileDamage::Damaged_S& damaged)
{
    using Kind = CSessionFileDamage::Kind_E;
    const int id = damaged.kind == Kind::kPoints ? 2481 : damaged.kind == Kind::kAnalysis ? 2482 : 2483;
    CString format;
    loadLangString(id, format);
    CString text;
    if (damaged.kind == Kind::kGates)
        text.Format(plat::runtimeFormat(format), damaged.path.GetString());
    else
        text.Format(plat::runtimeFormat(format), damaged.path.GetString(), damaged.reason.GetString());
    return text;
}
