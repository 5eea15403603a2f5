/*
 * Decides when the track and beacon commands are enabled and carries them out on the current
 * session. trackCommandState gathers the facts from the frame, and isTrackCommandEnabled judges
 * them without touching it. A command checks its databases, takes the session and asks through
 * dialogs or installed services. Gate changes then go as callbacks to the frame's re-analysis
 * calls, so that a change and the new analysis of the track's sessions stay together. Circuit
 * sessions (race types 0 to 3) use the gate file of their local track, while race type 6 uses a
 * RallyBeacon file named after the session.
 */
#include "FrameTrackCommands.h"

#include "BeaconFiles.h"
#include "BeaconLines.h"
#include "DebugLog.h"
#include "DevBcnFile.h"
#include "FrameCommands.h"
#include "IgnoredLaps.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "MainFrameCore.h"
#include "MessageLocale.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "SessionFileDamage.h"
#include "ShellHelpers.h"
#include "TrackBeaconFiles.h"
#include "TrackBoundaryDb.h"
#include "UnitSetting.h"
#include "WebService.h"
#include "WorkFiles.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/FormatW.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;
using workfile::isFile;
using workfile::pathOf;

namespace
{
// Said when a chosen file cannot be read (the system's cause) or holds no gates we can read.
constexpr int kImportUnreadableText = 2877;
constexpr int kImportNotGatesText = 2878;
// Said when a rally session is offered anything but a file to put over its own road book file.
constexpr int kImportRallyOnlyText = 2880;

// The whole of a file the user chose; false with the errno that stopped the read. Only a
// regular file is read: a folder or a device chosen by name would block or read as empty.
bool readChosenFile(const CString& path, std::string* bytes, int* err)
{
    // On failure bytes is emptied, so no earlier content passes for the file's.
    std::optional<std::string> read = plat::readFileBytes(pathOf(path).string(), err);
    *bytes = read ? std::move(*read) : std::string();
    return read.has_value();
}

// err picks the message: a non-zero errno names the system's cause, while 0 means the file could
// be read but held no usable gates.
CString importRefusalText(const CString& path, int err)
{
    CString text;
    if (err != 0)
        text.Format(plat::runtimeFormat(langString(kImportUnreadableText).GetString()), path.GetString(),
                    systemErrorText(err).GetString());
    else
        text.Format(plat::runtimeFormat(langString(kImportNotGatesText).GetString()), path.GetString());
    return text;
}

// A lap timer's beacon file as it writes it: the header and whole entries, nothing cut.
bool isWholeDevBcnFile(const std::string& bytes)
{
    // The size test comes first because the sizes are unsigned: a file shorter than the header
    // would wrap around in the subtraction. A header alone is refused, a header with two entries
    // passes, and one with two and a half does not.
    return bytes.size() > static_cast<size_t>(CDevBcnFile::kHeaderSize) &&
           (bytes.size() - CDevBcnFile::kHeaderSize) % CDevBcnFile::kEntrySize == 0;
}

// What a chosen file's extension says about its format. For circuit sessions it selects the way of
// importing and kImportOther is refused; a rally import turns away just kImportBcns and copies the
// other kinds byte for byte.
enum ImportKind_E
{
    kImportOther,
    kImportBcns,
    kImportBcn,
    kImportBin,
};

// By the chosen file's extension, without case.
ImportKind_E importKindOf(const CString& path)
{
    std::wstring ext = pathOf(path).extension().wstring();
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(c));
    if (ext == L".bcns")
        return kImportBcns;
    if (ext == L".bcn")
        return kImportBcn;
    if (ext == L".bin")
        return kImportBin;
    return kImportOther;
}

// Race types 0 to 3. The commands treat 4, 5 and 6 apart: 4 and 5 get no gate import, and 6 has
// its own rally file.
bool isCircuitRaceType(int raceType)
{
    return raceType >= 0 && raceType <= 3;
}

void logRefused(const wchar_t* command, const SessList_S& session)
{
    CString line;
    line.Format(L"[CMainFrame::%s] no local track for session %d (%s): nothing done\n", command, session.id,
                session.sName);
    writeDebugLog(line.GetString());
}
} // namespace

// Judges from the snapshot alone. Several commands stay enabled while there is no session list
// database; their handlers then return before doing anything.
bool isTrackCommandEnabled(int commandId, const TrackCommandState_S& s)
{
    // Race type 6 counts as a track session here, so commands that do not suit it must exclude it
    // themselves, as the export to a device does.
    const bool trackSession = s.hasSession && s.raceType != 4 && s.raceType != 5;
    switch (commandId)
    {
    case kCmdBeaconImport:
    case kCmdBeaconExport:
    case kCmdDeleteAllBeacons:
    case kCmdManageUserTracks:
        return !s.sessListDb || trackSession;
    case kCmdSetRefCoordinate:
        return !s.sessListDb || s.hasSession;
    case kCmdRecoverOfficialBeacon:
        return !s.sessListDb || (s.hasSession && s.mapId > 0 && isCircuitRaceType(s.raceType));
    case kCmdBeaconExportToDevice:
        return s.hasSession && (s.deviceType == 1 || s.deviceType == 2 || s.deviceType == 4) &&
               trackSession && s.raceType != 6;
    case kCmdPmjUserTracks:
        return !s.closing && s.networkAvailable;
    case kCmdSetInnerOuterLanes:
    case kCmdDeleteInnerOuterLanes:
        // Lanes belong to the user's own tracks: the session has no catalogue map (mapId below 1)
        // and its name leads to a local track without one.
        return s.sessListDb && s.localTrackDb && s.hasSession && isCircuitRaceType(s.raceType) &&
               s.mapId < 1 && s.userTrackOfName;
    default:
        return true;
    }
}

CFrameTrackCommands::CFrameTrackCommands(CMainFrameCore& frame, trackCommandUi_V& dialogs)
    : m_frame(frame), m_dialogs(dialogs)
{}

// Fills the snapshot for isTrackCommandEnabled. Without a current session the session fields keep
// their defaults, and hasSession stays false.
TrackCommandState_S trackCommandState(const CMainFrameCore& frame, int commandId)
{
    TrackCommandState_S s;
    s.sessListDb = frame.sessListDb() != nullptr;
    s.localTrackDb = frame.localTrackDb() != nullptr;
    s.deviceType = frame.deviceImport().deviceType();
    s.closing = g_bAppClosing;
    s.networkAvailable = frame.webAccount().networkAvailable();
    const SessList_S* session = s.sessListDb ? frame.sessListDb()->getCurSession() : nullptr;
    if (!session)
        return s;
    s.hasSession = true;
    s.raceType = session->raceType;
    s.mapId = session->mapId;
    // The track is looked up by name for the two lane commands alone, since no other command's
    // state reads the result; the rest cost no query.
    const bool lanes = commandId == kCmdSetInnerOuterLanes || commandId == kCmdDeleteInnerOuterLanes;
    if (lanes && s.localTrackDb && isCircuitRaceType(s.raceType) && s.mapId < 1)
    {
        LocalTrack_S track;
        s.userTrackOfName = frame.localTrackDb()->queryTrackByName(session->sName, &track) && track.mapId < 1;
    }
    return s;
}

CString CFrameTrackCommands::dataFolder() const
{
    return m_frame.beaconFiles().getDataFolder();
}

// Returns the id of the pressed button, which callers compare with kIdYes. The box is modal, so
// the current session may have changed by the time it returns.
int CFrameTrackCommands::ask(int stringId) const
{
    CString text;
    loadLangString(stringId, text);
    return m_frame.ui()->messageBox(text, L"Lapmira", kMbYesNo | kMbIconQuestion);
}

void CFrameTrackCommands::broadcastLanesChanged() const
{
    getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_LANES_CHANGED, nullptr);
}

// Finds the session's row among the local tracks: by name when mapId is below 1, otherwise by map
// id. A row whose id is below 1 counts as not found. The outputs are written on success alone, so
// a caller's track is untouched after false.
bool CFrameTrackCommands::findLocalTrack(const SessList_S& session, LocalTrack_S* track,
                                         CString* bcnsPath) const
{
    if (!m_frame.localTrackDb() || !track)
        return false;
    LocalTrack_S found;
    const bool ok = session.mapId < 1 ? m_frame.localTrackDb()->queryTrackByName(session.sName, &found)
                                      : m_frame.localTrackDb()->queryTrackByMapId(session.mapId, &found);
    if (!ok || found.id < 1)
        return false;
    *track = found;
    if (bcnsPath)
        *bcnsPath = m_frame.beaconFiles().bcnsPathOf(found.id);
    return true;
}

// Reads the file twice: as raw bytes, which become the new gate file unchanged, and as text lines,
// from which the track row takes its geometry. When no lines can be read the result is still true
// and the row keeps the geometry it had.
bool CFrameTrackCommands::gatesFromFile(const CString& path, LocalTrack_S* track, std::string* bytes)
{
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!track || !bytes || !in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    std::vector<CString> lines;
    if (readTextLines(path, &lines) && !lines.empty())
        CTrackBeaconFiles::takeGateGeometry(lines, track);
    return true;
}

// The .bcn path in the MyBeacon folder for this track. A description whose second line is the
// track's name leads to the .bcn beside it, and description stays empty. Otherwise a new stem is
// made and description holds the text the caller must write with it. An empty path means no free
// stem was found.
CString CFrameTrackCommands::myBeaconTarget(const CString& trackName,
                                            std::optional<std::string>* description) const
{
    description->reset();
    const CString folder = m_frame.beaconFiles().myBeaconFolder();
    for (const CString& txt : listFolderFiles(folder, L".txt"))
    {
        std::vector<CString> lines;
        // The line count is tested before the two lines are looked at, so a shorter description is
        // passed over.
        if (readTextLines(txt, &lines) && lines.size() >= 2 && lines[0] == L"name" && lines[1] == trackName)
            return txt.Left(txt.GetLength() - 4) + L".bcn";
    }
    const std::function<std::time_t()>& clock = m_frame.services().clock;
    std::time_t now = clock ? clock() : std::time(nullptr);
    // A stem already taken (two imports within a second) would hand this track another
    // track's gates: the next free second is used instead.
    for (int attempt = 0; attempt < 3600; ++attempt, ++now)
    {
        std::tm local{};
        localtime_r(&now, &local);
        CString stem;
        stem.Format(L"%s/%d%02d%02d_%02d%02d%02d", folder, local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        // The description and the gates share one stem, so it is free only when neither file
        // exists. A time of 9:05:07 gives a stem ending in _090507; if that is taken, _090508 is
        // tried, for up to 3600 seconds.
        if (isFile(stem + L".txt") || isFile(stem + L".bcn"))
            continue;
        // The first two lines are what the search above compares, so the next import for this
        // track finds this description and uses the same .bcn again.
        CString text;
        text.Format(L"name%s%s%strackMapName%s", L"\r\n", trackName, L"\r\n", L"\r\n");
        // The description is the three lines, each already ended.
        *description = gateFileBytes({text}, L"");
        return stem + L".bcn";
    }
    return CString();
}

// Imports a chosen gate file for the current session's track. Rally sessions get a plain copy over
// their existing file. Circuit sessions have the file checked first and then changed by kind
// inside the re-analysis callback.
void CFrameTrackCommands::beaconImport()
{
    if (!m_frame.localTrackDb() || !m_frame.sessListDb())
        return;
    const SessList_S* current = m_frame.sessListDb()->getCurSession();
    if (!current)
    {
        CString text;
        loadLangString(746, text);
        m_frame.ui()->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    // A copy, because dialogs and the re-analysis run below while the current session may change.
    const SessList_S session = *current;
    if (session.raceType == 4 || session.raceType == 5)
        return;
    CString chosen;
    if (!m_dialogs.chooseTrackFileToImport(chosen) || chosen.IsEmpty())
        return;
    const ImportKind_E kind = importKindOf(chosen);

    if (session.raceType == 6)
    {
        // The name becomes part of the target path, so it must be a plain file name.
        if (session.sName.IsEmpty() || !isPlainFileName(session.sName))
            return;
        CString target;
        target.Format(L"%s/RallyBeacon/%s.bcn", dataFolder(), session.sName);
        // A rally import replaces a file that already exists and never creates one. The message
        // names the path it expects.
        if (kind == kImportBcns || !isFile(target))
        {
            CString text;
            text.Format(plat::runtimeFormat(langString(kImportRallyOnlyText).GetString()), target.GetString());
            m_frame.ui()->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
            return;
        }
        std::string bytes;
        int readErr = 0;
        if (!readChosenFile(chosen, &bytes, &readErr))
        {
            m_frame.ui()->messageBox(importRefusalText(chosen, readErr), L"Lapmira", kMbOk | kMbIconError);
            return;
        }
        // The copy runs under the record of the re-analysis that follows it. Replaced whole, never
        // written in place: a stop half way would leave the rally file cut short.
        int writeErr = 0;
        // Tells two outcomes apart: a callback that was not run leaves tried false and shows no
        // message, while a copy that was tried and failed is reported with its errno.
        bool tried = false;
        bool copied = false;
        m_frame.reCalculateSessionsOfTrack(&session, [&] {
            tried = true;
            copied = plat::replaceFile(pathOf(target).string(), bytes, &writeErr);
            return copied ? CReanalysisRecord::Change_E::made : CReanalysisRecord::Change_E::none;
        });
        if (tried && !copied)
            m_frame.ui()->messageBox(fileWriteFailureText(target, writeErr), L"Lapmira", kMbOk | kMbIconError);
        return;
    }
    // Race types outside 0 to 6 end here.
    if (!isCircuitRaceType(session.raceType))
        return;

    LocalTrack_S track;
    CString bcnsPath;
    if (!findLocalTrack(session, &track, &bcnsPath))
    {
        logRefused(L"OnBeaconImport", session);
        return;
    }
    // What the user chose is read, and known to hold gates, before anything is recorded: a file
    // that cannot be imported changes nothing and is said.
    std::string chosenBytes;
    int readErr = 0;
    bool usable = readChosenFile(chosen, &chosenBytes, &readErr);
    // The checks differ by kind: .bcns must be readable as a gate file and .bin must have whole
    // entries, while for .bcn it is enough that the bytes could be read. Other extensions pass
    // this point and are refused inside the change.
    if (usable && kind == kImportBcns)
        usable = CSessionFileDamage::gateFileReadable(chosen);
    if (usable && kind == kImportBin)
        usable = isWholeDevBcnFile(chosenBytes);
    if (!usable)
    {
        // readErr is still 0 when the content check failed, which selects the message about
        // missing gates instead of a system error.
        m_frame.ui()->messageBox(importRefusalText(chosen, readErr), L"Lapmira", kMbOk | kMbIconError);
        return;
    }
    // Set inside the callback and shown after the re-analysis call has returned, so no message box
    // opens in the middle of the change.
    CString refused;
    // The gate file and the track's row change as one under the record of the re-analysis of
    // the track's sessions.
    const auto change = [&] {
        std::string gates;
        switch (kind)
        {
        case kImportBcns:
            if (!gatesFromFile(chosen, &track, &gates))
            {
                // The file could be read a moment ago, so a failure now is reported as an
                // input/output error.
                refused = importRefusalText(chosen, EIO);
                return CReanalysisRecord::Change_E::none;
            }
            return m_frame.replaceTrackGates(track, gates);
        case kImportBcn: {
            // The track's gates come from its MyBeacon file from now on: the gate file goes, and
            // the next assignment makes it again from there. The MyBeacon file (and a new
            // description beside it) are written under the change's record, by the change or by
            // the start that finishes it.
            std::optional<std::string> description;
            const CString target = myBeaconTarget(session.sName, &description);
            if (target.IsEmpty())
            {
                refused = fileWriteFailureText(m_frame.beaconFiles().myBeaconFolder() + L"/", 0);
                return CReanalysisRecord::Change_E::none;
            }
            std::vector<std::pair<std::string, std::string>> sideFiles;
            // A description is written just for a new stem. It goes into the list ahead of the
            // gates, and its path is the target with the last four characters, .bcn, replaced by
            // .txt.
            if (description)
                sideFiles.emplace_back(
                    plat::wideToUtf8((target.Left(target.GetLength() - 4) + L".txt").str()), *description);
            sideFiles.emplace_back(plat::wideToUtf8(target.str()), chosenBytes);
            return m_frame.replaceTrackGates(track, std::nullopt, sideFiles);
        }
        case kImportBin: {
            CDevBcnFile beacons;
            if (!beacons.load(chosen.GetString()))
            {
                refused = importRefusalText(chosen, EIO);
                return CReanalysisRecord::Change_E::none;
            }
            const CString folder = makeTempWorkFolder();
            // Only a folder of our own is removed afterwards, never the temporary folder itself.
            if (folder.IsEmpty() || !isInsideTempWorkFolder(folder + L"/bcns.bcns"))
            {
                refused = fileWriteFailureText(tempWorkBaseFolder() + L"/", 0);
                return CReanalysisRecord::Change_E::none;
            }
            // The device file is converted to a .bcns in the work folder and then read like a
            // chosen .bcns, so both kinds fill the gates and the track's geometry the same way.
            const CString converted = beacons.saveBcns(folder.GetString());
            if (converted.IsEmpty())
                refused = fileWriteFailureText(folder + L"/bcns.bcns", 0);
            else if (!gatesFromFile(converted, &track, &gates))
                refused = importRefusalText(chosen, 0);
            std::error_code ec;
            // The gates are in memory by now, so the folder can go before they are put in place.
            // The error code form does not throw, and a failed removal does not stop the import.
            fs::remove_all(pathOf(folder), ec);
            return refused.IsEmpty() ? m_frame.replaceTrackGates(track, gates) : CReanalysisRecord::Change_E::none;
        }
        case kImportOther:
            refused = importRefusalText(chosen, 0);
            break;
        }
        return CReanalysisRecord::Change_E::none;
    };
    m_frame.reCalculateSessionsOfTrack(&session, change);
    if (!refused.IsEmpty())
        m_frame.ui()->messageBox(refused, L"Lapmira", kMbOk | kMbIconError);
}

// Copies the session's gate file to a path the user chooses: the RallyBeacon file for race type 6,
// otherwise the local track's .bcns.
void CFrameTrackCommands::beaconExport()
{
    if (!m_frame.sessListDb() || !m_frame.trackMapDb() || !m_frame.localTrackDb())
        return;
    const SessList_S* current = m_frame.sessListDb()->getCurSession();
    if (!current)
        return;
    const SessList_S session = *current;
    const bool roadbook = session.raceType == 6;
    CString chosen;
    if (!m_dialogs.chooseTrackExportPath(roadbook, chosen) || chosen.IsEmpty())
        return;
    CString source;
    if (roadbook)
    {
        if (!isPlainFileName(session.sName))
            return;
        source.Format(L"%s/RallyBeacon/%s.bcn", dataFolder(), session.sName);
    }
    else
    {
        LocalTrack_S track;
        if (!findLocalTrack(session, &track, &source))
        {
            logRefused(L"OnBeaconExport", session);
            return;
        }
    }
    int err = 0;
    // The error box appears when copying an existing source fails, with the errno that copying
    // reported.
    if (isFile(source) && !plat::replaceFileWithCopy(pathOf(chosen).string(), pathOf(source).string(), &err))
        m_frame.ui()->messageBox(fileWriteFailureText(chosen, err), L"Lapmira", kMbOk | kMbIconError);
}

void CFrameTrackCommands::beaconExportToDevice()
{
    if (const auto& run = m_frame.trackServices().exportBeaconToDevice)
        run(m_frame);
}

// Needs a logged-in user. State 0 opens the login dialog, then the state is read again; anything
// but 1, such as a cancelled login, ends the command.
void CFrameTrackCommands::pmjUserTracks()
{
    webService_V* web = m_frame.services().webService;
    if (!web)
        return;
    if (web->loginState() == 0)
    {
        web->runLoginDialog();
        m_frame.ui()->updateUserLabel();
    }
    if (web->loginState() != 1)
        return;
    if (const auto& run = m_frame.trackServices().runPmjUserTracks)
        run(m_frame);
}

void CFrameTrackCommands::deleteAllBeacons()
{
    if (!m_frame.sessListDb())
        return;
    // Asked before the session is fetched, so the pointer below cannot have gone stale while the
    // question was open.
    if (ask(718) != kIdYes)
        return;
    const SessList_S* current = m_frame.sessListDb()->getCurSession();
    if (!current)
        return;
    const SessList_S session = *current;
    // Every session of the track is recorded before the gate file empties, so a stop half way
    // leaves them to be analysed again at the next start.
    m_frame.reCalculateSessionsOfTrack(&session, [&] {
        // An empty list of lines leaves the track without gates. The returned value tells the
        // re-analysis record whether a change was made.
        std::vector<CString> none;
        return m_frame.changeTrackGates(&session, false, &none);
    });
}

void CFrameTrackCommands::setRefCoordinate()
{
    if (!m_frame.sessListDb())
        return;
    const TrackCommandServices_S& services = m_frame.trackServices();
    // A false result ends the command, so the beacon page and the chart are refreshed after an
    // accepted input alone.
    if (!services.inputRefCoordinate || !services.inputRefCoordinate(m_frame))
        return;
    if (services.refreshBeaconPage)
        services.refreshBeaconPage(m_frame);
    if (services.reloadChartSession)
        services.reloadChartSession(m_frame);
}

void CFrameTrackCommands::manageUserTracks()
{
    if (!m_frame.sessListDb())
        return;
    const TrackCommandServices_S& services = m_frame.trackServices();
    const SessList_S* current = m_frame.sessListDb()->getCurSession();
    // Race type 6 opens the road book name editor instead. Other sessions, and no session at all,
    // lead to the track manager.
    if (current && current->raceType == 6)
    {
        if (services.editRoadbookName)
            services.editRoadbookName(m_frame, *current);
        return;
    }
    if (services.manageUserTracks)
        services.manageUserTracks(m_frame);
}

// Offers the session's laps as a list and makes the ticked ones the track's lanes. Lines, flags
// and laps share one index, which leads from a tick back to its lap.
void CFrameTrackCommands::setInnerOuterLanes()
{
    if (!m_frame.sessListDb())
        return;
    const SessList_S* current = m_frame.sessListDb()->getCurSession();
    if (!current)
        return;
    const SessList_S session = *current;
    std::vector<LapRecord_S> laps;
    if (session.laps > 0)
    {
        CSessAnaDb analysis(session.id, 0);
        laps.resize(static_cast<size_t>(session.laps));
        // The array first gets room for the laps the session claims and is then cut to what the
        // query returned: 12 claimed and 10 read leaves 10. A negative result becomes 0, since it
        // would turn into a huge size.
        laps.resize(static_cast<size_t>(std::max(0, analysis.queryAllLaps(laps.data(), session.laps))));
    }
    const bool metric = getUnitSetting()->m_nDistanceUnit == CUnitSetting::DIST_METRIC;
    std::vector<CString> lines;
    for (const LapRecord_S& lap : laps)
        lines.push_back(ignoredLapLine(0, lap.id, lap.duration, lap.distance, metric));
    std::vector<bool> flags(lines.size(), false);

    const auto& choose = m_frame.trackServices().chooseLaneLaps;
    if (choose && choose(m_frame, lines, flags))
    {
        CTrackBoundaryDb* boundary = CTrackBoundaryDb::getInstance();
        // The old lanes go after the choice was accepted, so a cancelled dialog leaves them as
        // they were.
        boundary->deleteBoundaryOfTrack(session.sName);
        const LapRecord_S* lanes[2] = {nullptr, nullptr};
        int ticked = 0;
        // The first two ticks in list order count: with 1, 4 and 6 ticked, laps 1 and 4 are used
        // and 6 is ignored. Both sizes bound the loop, because the dialog is handed flags and may
        // resize it.
        for (size_t i = 0; i < flags.size() && i < laps.size() && ticked < 2; ++i)
        {
            if (flags[i])
                lanes[ticked++] = &laps[i];
        }
        // Fewer than two ticked: the lanes stay deleted.
        boundary->setLanesFromLaps(session.id, session.sName, lanes[0], lanes[1]);
    }
    broadcastLanesChanged();
}

void CFrameTrackCommands::deleteInnerOuterLanes()
{
    if (!m_frame.sessListDb())
        return;
    const SessList_S* current = m_frame.sessListDb()->getCurSession();
    if (!current)
        return;
    // Copied before the question, since current may no longer be valid once the modal box has
    // closed.
    const CString trackName = current->sName;
    if (ask(725) != kIdYes)
        return;
    CTrackBoundaryDb::getInstance()->deleteBoundaryOfTrack(trackName);
    broadcastLanesChanged();
}

// Puts the catalogue's geometry and gates back on the current session's track. The row, its name
// and the .bcnx file are checked before the user is asked, so the question appears when there is
// something to recover from.
void CFrameTrackCommands::recoverOfficialBeacon()
{
    if (!m_frame.sessListDb())
        return;
    SessList_S* current = m_frame.sessListDb()->getCurSession();
    if (!current)
        return;
    if (current->mapId <= 0)
    {
        CString text;
        loadLangString(817, text);
        m_frame.ui()->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (!m_frame.localTrackDb())
        return;
    LocalTrack_S track;
    if (!m_frame.localTrackDb()->queryTrackByMapId(current->mapId, &track) || track.id < 1 ||
        !isPlainFileName(track.sName))
        return;
    CString bcnx;
    // Track "Ring" with map id 12 gives maps/bcnx/Ring_12.bcnx, which is why the name had to be a
    // plain file name.
    bcnx.Format(L"%s/maps/bcnx/%s_%d.bcnx", dataFolder(), track.sName, track.mapId);
    if (!isFile(bcnx))
        return;
    // Kept as a number, because the pointer may not survive the question; it is compared with the
    // session found afterwards.
    const int sessId = current->id;
    if (ask(816) != kIdYes)
        return;
    // The question ran a modal loop: the session must still be the current one.
    current = m_frame.sessListDb()->getCurSession();
    if (!current || current->id != sessId)
        return;

    // The track keeps its row and id: the catalogue's geometry and gates replace what the user
    // made of them, with the session's trace shift, as one recorded change, and the track's
    // sessions are noted before it and analysed again after it: the session shown at once, the
    // others by the batch in the background.
    LocalTrack_S official;
    if (!m_frame.localTrackDb()->copyFromCatalogue(track.mapId, &official))
        return;
    // The copy from the catalogue takes over the local row's id, so the change lands on the
    // existing track.
    official.id = track.id;
    const CString lines = bcnsTextOfBcn(bcnx);
    // Stays without a value when the .bcnx yields no lines, which the change can tell apart from
    // gates that are present.
    std::optional<std::string> gates;
    if (!lines.IsEmpty())
        gates = gateFileBytes({lines}, L"");
    const SessList_S session = *current;
    m_frame.reCalculateTrackInBackground(&session,
                                         [&] { return m_frame.recoverOfficialGates(official, gates, sessId); });
}
