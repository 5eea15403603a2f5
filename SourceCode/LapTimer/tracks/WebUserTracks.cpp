/*
 * Downloads the gate files of the user's web tracks and adds the ticked ones to the local track
 * store. fetchAndAdd handles one track: it fetches the file into the work folder, converts it,
 * looks for a local track with the same gates and adds a new one if there is none. The loops over
 * the ticks stop at the first failure, and tracks added before it stay. Duplicates are found by
 * gate lines, not by name or map id.
 */
#include "WebUserTracks.h"

#include "BeaconFiles.h"
#include "Download.h"
#include "GuiServices.h"
#include "JsonFields.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "TrackBeaconFiles.h"
#include "WorkFiles.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/Utf.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;
using workfile::removeFile;
using workfile::isFile;

namespace
{
// The four box members of the service's boundary text; all 0 for an empty or unreadable text.
void readBoundary(const CString& text, LocalTrack_S& track)
{
    // The RT members are taken as the maxima and the LB members as the minima, without comparing
    // them: RTLat 48 and LBLat 46 give 46 to 48.
    if (text.IsEmpty())
        return;
    zqJsonReader_C reader;
    const std::unique_ptr<zqJsonValue_C> box(
        reader.parseText(text.GetString(), static_cast<size_t>(text.GetLength())));
    if (!box || box->getType() != jsonObject)
        return;
    using jsonfields::numberMember;
    track.maxBoundaryLat = numberMember(box.get(), L"RTLat");
    track.minBoundaryLat = numberMember(box.get(), L"LBLat");
    track.maxBoundaryLon = numberMember(box.get(), L"RTLon");
    track.minBoundaryLon = numberMember(box.get(), L"LBLon");
}

void tellDownload(bool success)
{
    guiServices().messageBox(success ? CString(L"Download ... [success]") : CString(L"Download ... [fail]"),
                             success ? kGuiMessageInformation : kGuiMessageError);
}
} // namespace

TrackFileDownload_F webTrackFileDownload()
{
    return [](const CString& url, const CString& path) {
        return downloadToFile(url.str(), path.str(), {}, nullptr);
    };
}

CWebUserTracks::CWebUserTracks(std::vector<TrackMap_S> tracks, const CString& dataFolder,
                               TrackFileDownload_F download)
    : m_tracks(std::move(tracks)), m_strDataFolder(dataFolder), m_download(std::move(download))
{}

CWebUserTracks::~CWebUserTracks() = default;

// Map id 12 and the name Home give: Track [12] already exists ==> "Home".
CString CWebUserTracks::duplicateText(int mapId, const CString& existingName)
{
    CString text;
    text.Format(L"Track [%d] already exists ==> ", mapId);
    return text + L"\"" + existingName + L"\"";
}

// The file at bcnsPath must already hold the converted gates, since its bytes are handed on
// unchanged. The result is 0 when it cannot be read, so callers test for an id above 0.
int addWebTrackLocally(const TrackMap_S& web, const CString& bcnsPath)
{
    LocalTrack_S track;
    track.mapId = web.mapId;
    track.trackType = web.trackType;
    track.type = web.type;
    track.countryCode = web.countryCode;
    track.timezone = web.timezone;
    track.sName = web.sName;
    track.fName = web.fName;
    track.lat1 = web.lat;
    track.lon1 = web.lon;
    track.status = 1;
    track.trackHeading = 0;
    track.updateDate = static_cast<int32_t>(std::time(nullptr));
    track.officialEdit = 0;
    readBoundary(web.boundary, track);
    // The track with its gates or nothing: a row without its gate file matches no downloaded
    // gates, so every retry would add another.
    const std::optional<std::string> gates = plat::readFileBytes(plat::wideToUtf8(bcnsPath.str()));
    return gates ? CLocalTrackDb::getInstance().addTrackWithGates(&track, CLocalTrackDb::NewName_E::given,
                                                                  gates)
                 : 0;
}

int CWebUserTracks::addTrack(const TrackMap_S& web, const CString& bcnsPath) const
{
    return addWebTrackLocally(web, bcnsPath);
}

// The step starts as failed and changes when the track is added or found, so a failed download, a
// file without gates and a refused row all come back as kStepFailed.
CWebUserTracks::Step_E CWebUserTracks::fetchAndAdd(const TrackMap_S& track, bool showDuplicates,
                                                   std::vector<Beacon_S>* gates)
{
    const CString folder = m_workFolder.path();
    if (folder.IsEmpty())
        return kStepFailed;
    CString bcnx, bcns;
    bcnx.Format(L"%s/%d.bcnx", folder.GetString(), track.mapId);
    bcns = folder + L"/bcns.bcns";
    Step_E step = kStepFailed;
    if (m_download && m_download(track.bcnxUrl, bcnx) && isFile(bcnx))
    {
        convertBcnToBcns(bcnx, bcns);
        std::vector<CString> lines;
        readTextLines(bcns, lines);
        // Filled before the duplicate test, so runToDevice also gets the gates of a track that is
        // already present.
        if (gates)
        {
            Beacon_S table[kMaxBeacons] = {};
            const int count = readBcnFile(bcnx, table);
            // A count below 0 gives an empty list instead of a negative range.
            gates->assign(table, table + (count > 0 ? count : 0));
        }
        // A file with no gates is no track: nothing to add or write.
        if (!lines.empty())
        {
            const int existing =
                findTrackByBcnsLines(lines, CString(),
                                     CTrackBeaconFiles(m_strDataFolder, CLocalTrackDb::getInstance(),
                                                       CTrackMapDb::getInstance(), CSessListDb::getInstance())
                                         .bcnsFolder());
            if (existing <= 0)
                step = addTrack(track, bcns) > 0 ? kStepAdded : kStepFailed;
            else
            {
                LocalTrack_S found;
                CLocalTrackDb::getInstance().queryTrackById(existing, &found);
                if (showDuplicates)
                    guiServices().messageBox(duplicateText(track.mapId, found.fName), kGuiMessageInformation);
                step = kStepDuplicate;
            }
        }
    }
    // Both go whatever the outcome: bcns.bcns is reused for each track, and old gates left in it
    // could be taken for the next one's.
    removeFile(bcnx);
    removeFile(bcns);
    return step;
}

// True says that the file arrived, not that it holds gates. On failure the list is empty, as it is
// cleared first.
bool CWebUserTracks::fetchGates(const TrackMap_S& track, std::vector<Beacon_S>& gates)
{
    gates.clear();
    const CString folder = m_workFolder.path();
    if (folder.IsEmpty())
        return false;
    CString bcnx;
    bcnx.Format(L"%s/%d.bcnx", folder.GetString(), track.mapId);
    const bool fetched = m_download && m_download(track.bcnxUrl, bcnx) && isFile(bcnx);
    if (fetched)
    {
        Beacon_S table[kMaxBeacons] = {};
        const int count = readBcnFile(bcnx, table);
        gates.assign(table, table + (count > 0 ? count : 0));
    }
    removeFile(bcnx);
    return fetched;
}

int CWebUserTracks::downloadChecked(const std::vector<bool>& ticked, bool showDuplicates)
{
    int result = kWebTracksFailed;
    bool anyTicked = false;
    // Ticks belong to tracks by position; the shorter of the two lists ends the loop.
    for (size_t i = 0; i < m_tracks.size() && i < ticked.size(); ++i)
    {
        if (!ticked[i])
            continue;
        anyTicked = true;
        const Step_E step = fetchAndAdd(m_tracks[i], showDuplicates, nullptr);
        if (step == kStepFailed)
            return kWebTracksFailed;
        // An added track outranks a duplicate in either order: with showDuplicates set, one of
        // each gives kWebTracksAdded, and duplicates alone give kWebTracksAllPresent.
        if (step == kStepAdded)
            result = kWebTracksAdded;
        else if (showDuplicates && result != kWebTracksAdded)
            result = kWebTracksAllPresent;
    }
    return anyTicked ? result : kWebTracksNothingTicked;
}

// Other results bring no closing message: fetchAndAdd has already reported the duplicates one by
// one.
void CWebUserTracks::runDownload(const std::vector<bool>& ticked)
{
    const int result = downloadChecked(ticked, true);
    if (result == kWebTracksAdded || result == kWebTracksFailed)
        tellDownload(result == kWebTracksAdded);
}

// A duplicate is no failure here, as its gates are still exported. With nothing ticked the result
// is true and no message appears.
bool CWebUserTracks::runToDevice(const std::vector<bool>& ticked, const TrackDeviceExport_F& exportGates)
{
    std::vector<CString> names;
    bool ok = true;
    for (size_t i = 0; i < m_tracks.size() && i < ticked.size() && ok; ++i)
    {
        if (!ticked[i])
            continue;
        std::vector<Beacon_S> gates;
        ok = fetchAndAdd(m_tracks[i], false, &gates) != kStepFailed;
        if (!ok)
            break;
        // A missing export function gives an empty name and so counts as a failed export.
        const CString name = exportGates ? exportGates(gates) : CString();
        if (name.IsEmpty())
            ok = false;
        else
            names.push_back(name);
    }
    // Exports made before a failure are still listed: if the third of three fails, two names are
    // shown, then the failure message.
    if (!names.empty())
    {
        CString text;
        loadLangString(395, text);
        for (const CString& name : names)
            text += L"\n" + name;
        guiServices().messageBox(text, kGuiMessageInformation);
    }
    if (!ok)
        tellDownload(false);
    return ok;
}
