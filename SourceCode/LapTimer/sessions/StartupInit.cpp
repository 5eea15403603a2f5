/*
 * Runs the start-up preparation as one sequence of steps: settings and drag types go into the
 * project manager, folders and the delivered track catalogue are put in place on disk, and
 * data-log sessions are recomputed through the session store. The steps share the data folder path
 * and pass nothing to each other; only the image check gives a result back to the caller.
 * File-system failures land in error codes instead of exceptions, so a failed disk step does not
 * keep the later ones from running.
 */
#include "StartupInit.h"

#include "DebugLog.h"
#include "LocaleScopeC.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "UnitSetting.h"

#include "Platform/Utf.h"

#include <cwchar>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
fs::path pathOf(const CString& text)
{
    return fs::path(plat::wideToUtf8(text.str()));
}

void ensureFolder(const fs::path& folder)
{
    std::error_code ec;
    // An error while testing also reads as "not a directory", so creation is tried then too; its
    // own result is dropped.
    if (!fs::is_directory(folder, ec))
        fs::create_directories(folder, ec);
}

// Whether the folder holds a sub-folder of exactly that name (folders only, no case folding).
bool hasSubfolderNamed(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    // A missing folder sets ec and the loop body never runs, so the answer is false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        // A separate code, since the loop stops on ec: one entry whose type cannot be read must
        // not end the search.
        std::error_code typeEc;
        if (it->path().filename() == name && it->is_directory(typeEc))
            return true;
    }
    return false;
}
} // namespace

CStartupInit::CStartupInit(const CString& dataFolder, CSportProjMgr& projMgr, CSessListDb* sessions)
    : m_strDataFolder(dataFolder), m_projMgr(projMgr), m_pSessions(sessions)
{}

bool CStartupInit::run()
{
    initGForceTime();
    loadDragTypes();
    makeDataFolders();
    installCatalogue();
    const bool download = checkTrackImages();
    recomputeDataLogSessions();
    return download;
}

void CStartupInit::initGForceTime()
{
    int value = CRegistrySetting::g_GetShowGForceTime();
    if (value == 0)
    {
        value = 2;
        CRegistrySetting::g_SetShowGForceTime(value);
    }
    m_projMgr.m_nGForceTrailTime = value;
}

bool CStartupInit::dragTypeOfOption(const CString& text, CSportProjMgr::DragType& out)
{
    CSportProjMgr::DragType t;
    {
        // The options keep these numbers with a decimal point whatever the user's locale.
        LocaleScopeC c;
        // Fewer than four numbers leaves out untouched; text after the fourth is ignored.
        if (std::swscanf(text.GetString(), L"%d %f %f %d", &t.kind, &t.first, &t.second, &t.unit) != 4)
            return false;
    }
    // Any unit other than 1 counts as metric.
    const bool imperial = t.unit == 1;
    switch (t.kind)
    {
    // Distances: miles when imperial, otherwise metres. A metric 400 becomes 0.4f widened to
    // double, about 0.400000006, which a division in double would not give.
    case 0:
        // Metres to km in single precision, as the values were always kept.
        t.start = imperial ? CUnitSetting::milesToKm(t.first) : static_cast<double>(t.first / 1000.0f);
        t.end = imperial ? CUnitSetting::milesToKm(t.second) : static_cast<double>(t.second / 1000.0f);
        break;
    // Speeds: the mile factor also turns mph into km/h, so 100 becomes about 161.
    case 1:
        t.start = imperial ? CUnitSetting::milesToKm(t.first) : t.first;
        t.end = imperial ? CUnitSetting::milesToKm(t.second) : t.second;
        break;
    // Kept as written, whatever the unit.
    case 2:
        t.start = t.first;
        t.end = t.second;
        break;
    // An unknown kind is still accepted, with the range 0 to 0.
    default:
        t.start = 0;
        t.end = 0;
        break;
    }
    out = t;
    return true;
}

void CStartupInit::loadDragTypes()
{
    const int count = CRegistrySetting::g_GetDragRacingTypeNum();
    // Options are numbered from 1; an unreadable one is skipped and the rest still load.
    for (int i = 1; i <= count; ++i)
    {
        CSportProjMgr::DragType type;
        if (!dragTypeOfOption(CRegistrySetting::g_GetDragRacingType(i), type))
            continue;
        if (!m_projMgr.hasDragType(type))
            m_projMgr.addDragType(type);
    }
}

void CStartupInit::makeDataFolders()
{
    const fs::path data = pathOf(m_strDataFolder);
    ensureFolder(data / "RallyBeacon");
    ensureFolder(data / "TrackMap");
    ensureFolder(data / "TrackMap" / "MyBeacon");
}

void CStartupInit::installCatalogue()
{
    const fs::path maps = pathOf(m_strDataFolder) / "maps";
    const fs::path delivered = maps / "bcnx_ins";
    const fs::path deliveredDb = maps / "maps_ins.db";
    std::error_code ec;
    if (hasSubfolderNamed(maps, "bcnx"))
    {
        // A reinstall delivered the copies again: the working ones stay.
        int removed = 0;
        // Paths are collected first, because deleting entries while iterating leaves it
        // unspecified what the iterator still sees.
        std::vector<fs::path> files;
        for (fs::directory_iterator it(delivered, ec), end; !ec && it != end; it.increment(ec))
        {
            std::error_code typeEc;
            if (it->is_regular_file(typeEc))
                files.push_back(it->path());
        }
        for (const fs::path& file : files)
        {
            std::error_code removeEc;
            fs::remove(file, removeEc);
            ++removed;
        }
        // This removes only an empty folder, so bcnx_ins stays if anything is left inside.
        fs::remove(delivered, ec);
        fs::remove(deliveredDb, ec);
        // An ordinary start finds no delivered files and logs nothing.
        if (removed > 0)
            writeDebugLog(L"[Init] Delete bcnx_ins/ and maps_ins.db ... [done]\n");
        return;
    }
    fs::rename(delivered, maps / "bcnx", ec);
    writeDebugLog(ec ? L"[Init] Rename bcnx_ins/ to bcnx/ ... [fail]\n"
                     : L"[Init] Rename bcnx_ins/ to bcnx/ ... [done]\n");
    // Renamed over the working catalogue in one step: a move that fails keeps the old one.
    std::error_code dbEc;
    // A missing database is turned into an error so that the log line below reports it; an
    // existing maps.db is then left alone.
    if (!fs::is_regular_file(deliveredDb, dbEc))
        dbEc = std::make_error_code(std::errc::no_such_file_or_directory);
    else
        fs::rename(deliveredDb, maps / "maps.db", dbEc);
    writeDebugLog(dbEc ? L"[Init] Rename maps_ins.db to maps.db ... [fail]\n"
                       : L"[Init] Rename maps_ins.db to maps.db ... [done]\n");
}

bool CStartupInit::checkTrackImages()
{
    // While the picture folder exists, this flag alone decides.
    bool download = !CRegistrySetting::g_GetTrackMapDownloaded();
    const fs::path png = pathOf(m_strDataFolder) / "maps" / "png";
    std::error_code ec;
    if (!fs::is_directory(png, ec))
    {
        // The flag before the folder: a stop in between leaves no folder, and the next start
        // does both again.
        CRegistrySetting::g_SetTrackMapDownloaded(false);
        fs::create_directories(png, ec);
        download = true;
    }
    return download;
}

void CStartupInit::recomputeDataLogSessions()
{
    if (!m_pSessions)
        return;
    // Declared outside the block so that the rows outlive the open scope, which ends before the
    // sessions are changed.
    std::vector<SessList_S> rows;
    {
        CSessListDb::COpenScope scope(*m_pSessions);
        if (!scope)
            return;
        const int count = m_pSessions->countSessionsOfRaceType(RACE_DATALOG, 0, false, CString(), CString());
        if (count <= 0)
            return;
        rows.resize(static_cast<size_t>(count));
        m_pSessions->querySessionsOfRaceType(rows.data(), count, RACE_DATALOG, 0, false, CString(),
                                             CString());
    }
    for (const SessList_S& row : rows)
        if (row.id > 0)
            m_pSessions->changeRaceType(RACE_DATALOG, row.id);
}
