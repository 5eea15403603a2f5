#include "SessPackageExport.h"

#include "DebugLog.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "StorePath.h"
#include "WorkFiles.h"
#include "WriteFailure.h"
#include "zqZipWriter.h"

#include "Platform/KnownFolders.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <filesystem>
#include <string_view>

namespace
{
using workfile::pathOf;

// A folder of our own to fill and remove: never the temporary folder itself, which
// makeTempWorkFolder hands back when it cannot make a new one.
bool isOwnWorkFolder(const CString& folder)
{
    if (folder.IsEmpty())
        return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(pathOf(folder), ec))
        return false;
    if (std::filesystem::equivalent(pathOf(folder), std::filesystem::path(plat::tempFolder()), ec))
        return false;
    return std::filesystem::is_empty(pathOf(folder), ec) && !ec;
}

// Removes the work folder when it leaves the scope, whichever way the export ends.
class WorkFolder
{
public:
    WorkFolder() : m_path(makeTempWorkFolder()), m_own(isOwnWorkFolder(m_path)) {}
    ~WorkFolder()
    {
        if (!m_own)
            return;
        std::error_code ec;
        std::filesystem::remove_all(pathOf(m_path), ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool usable() const { return m_own; }
    CString file(const CString& name) const { return m_path + L"/" + name; }
    const CString& path() const { return m_path; }

private:
    CString m_path;
    bool m_own;
};

// The beacon file that travels with a session on a track of its own; empty when none.
CString beaconSource(const SessList_S& session)
{
    if (session.mapId > 0)
        return CString();
    if (isCircuitSession(&session))
    {
        // The gate file beside the store that names the track.
        CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
        LocalTrack_S track;
        const CString folder = tracks.bcnsFolder();
        std::error_code ec;
        if (tracks.queryTrackByName(session.sName, &track) && track.id > 0 &&
            std::filesystem::is_directory(pathOf(folder), ec))
        {
            CString path;
            path.Format(L"%s/%d.bcns", folder.GetString(), track.id);
            return path;
        }
        return CString();
    }
    // The rally's name becomes a file name: one that would leave the rally folder names nothing.
    if (session.raceType == RACE_RALLY && isPlainFileName(session.sName))
        return getRallyFolder() + L"/" + session.sName + L".bcn";
    return CString();
}

void copyBeacon(const CString& source, const CString& target)
{
    std::error_code ec;
    if (!std::filesystem::copy_file(pathOf(source), pathOf(target),
                                    std::filesystem::copy_options::overwrite_existing, ec))
        workfile::removeFile(target);
}

// The session's points (sess) or analysis (sana) file in the workspace.
CString sessionFile(const wchar_t* kind, int id)
{
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    return std::wstring_view(kind) == L"sana" ? sanaDbPath(workspace, id) : sessDbPath(workspace, id);
}

// Adds a work-folder file under its bare name; a file that was not made adds nothing.
bool addEntry(zqZipWriter_C* zip, const WorkFolder& work, const CString& name)
{
    const CString path = work.file(name);
    if (!workfile::isFile(path))
        return true;
    return zipAddFile(zip, name, path) == ZIPW_OK;
}

bool writeRoadbook(zqZipWriter_C* zip, const WorkFolder& work, int sessId, int n)
{
    CRoadbookDb* roadbooks = CRoadbookDb::getInstance();
    if (!roadbooks)
        return true;
    const int count = roadbooks->countRoadbookOfSession(sessId);
    std::vector<Roadbook_S> rows(static_cast<size_t>(count > 0 ? count : 0));
    const int got = count > 0 ? roadbooks->queryRoadbookOfSession(sessId, rows.data(), count) : 0;
    const CString name = packageEntryName(L"roadbook", n, L"txt");
    if (!writeUnicodeTextFile(work.file(name), makeRoadbookText(rows.data(), got)))
        return false;
    return addEntry(zip, work, name);
}
} // namespace

bool exportSessionPackage(const std::vector<CString>* sessionIds, const CString& packagePath,
                          bool includeDriver, bool includeNote, int* err)
{
    int localErr = 0;
    int& cause = err ? *err : localErr;
    cause = 0;
    if (!sessionIds || sessionIds->empty())
        return false;
    WorkFolder work;
    if (!work.usable())
    {
        cause = folderWriteCause(tempWorkBaseFolder(), errno);
        writeDebugLog(L"exportSessionPackage: no temporary work folder\r\n");
        return false;
    }
    // A step in the work folder that failed: why, as the system says it (its first failure).
    const auto workFailed = [&] {
        if (cause == 0)
            cause = folderWriteCause(work.path(), errno ? errno : EIO);
    };
    // The zip goes to a replacement beside the target, which takes the target's place only
    // whole: a stop or a failure half way leaves the file the user had there.
    plat::CReplaceFile package;
    if (!package.createNamed(plat::wideToUtf8(packagePath.str())))
    {
        cause = package.error();
        writeDebugLog(CString(L"exportSessionPackage: cannot write beside ") + packagePath + L"\r\n");
        return false;
    }
    zqZipWriter_C* zip = nullptr;
    if (createZip(&zip, CString(plat::utf8ToWide(package.tempPath()))) != ZIPW_OK || !zip)
    {
        cause = errno ? errno : EIO;
        return false;
    }

    bool ok = true;
    int n = 0;
    for (const CString& text : *sessionIds)
    {
        const int id = parsePackageInt(text);
        SessList_S session;
        if (id > 0)
            CSessListDb::getInstance()->querySessionById(id, &session);
        // A row that is gone would otherwise travel as an empty or a repeated session.
        if (id <= 0 || session.id != id)
            continue;

        const CString beacon = beaconSource(session);
        CString beaconName;
        if (!beacon.IsEmpty())
        {
            beaconName = packageEntryName(L"bcn", n, session.raceType == RACE_RALLY ? L"bcn" : L"bcns");
            copyBeacon(beacon, work.file(beaconName));
        }
        const CString pointsName = packageEntryName(L"sess", n, L"db");
        const CString analysisName = packageEntryName(L"sana", n, L"db");
        // A store that is there but could not be copied would leave the session without it.
        errno = 0;
        if ((workfile::isFile(sessionFile(L"sess", id)) &&
             !copyDatabaseFile(sessionFile(L"sess", id), work.file(pointsName))) ||
            (workfile::isFile(sessionFile(L"sana", id)) &&
             !copyDatabaseFile(sessionFile(L"sana", id), work.file(analysisName))))
        {
            workFailed();
            ok = false;
            break;
        }

        const CString roadbookName =
            session.raceType == RACE_RALLY ? getRoadbookName(session.sName) : CString();
        const CString summaryName = packageEntryName(L"summary", n, L"txt");
        if (!writeUnicodeTextFile(work.file(summaryName),
                                  makeSessionSummaryText(session, includeDriver, includeNote, roadbookName)))
        {
            workFailed();
            ok = false;
            break;
        }
        errno = 0;
        if (!beaconName.IsEmpty())
            ok = addEntry(zip, work, beaconName) && ok;
        ok = addEntry(zip, work, pointsName) && ok;
        ok = addEntry(zip, work, analysisName) && ok;
        ok = addEntry(zip, work, summaryName) && ok;
        if (!ok && cause == 0)
            cause = errno ? errno : EIO;
        if (session.raceType == RACE_RALLY && !writeRoadbook(zip, work, id, n))
        {
            workFailed();
            ok = false;
            break;
        }
        if (!ok)
            break;
        ++n;
    }
    errno = 0;
    int zipError = 0;
    if (closeZip(zip, &zipError) != ZIPW_OK)
    {
        if (ok && cause == 0)
            cause = zipError ? zipError : (errno ? errno : EIO);
        ok = false;
    }
    // Half an archive would import as fewer sessions than were asked for: it never takes the
    // target's place.
    if (ok && !package.commit())
    {
        cause = package.error();
        ok = false;
    }
    if (!ok)
    {
        writeDebugLog(CString(L"exportSessionPackage: failed, no package written: ") + packagePath + L"\r\n");
    }
    return ok;
}
