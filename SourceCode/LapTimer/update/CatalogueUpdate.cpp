#include "CatalogueUpdate.h"

#include "DebugLog.h"
#include "FrameDisableCount.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "ReanalysisRecord.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "SessionReanalysis.h"
#include "StoreWriteFault.h"
#include "TrackMapDb.h"
#include "WriteFailure.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

namespace
{
// "The track catalogue was not updated: the session list could not be written ..."
constexpr int kStrCatalogueNotRecorded = 2860;
// "... the files of track %s could not be downloaded ..."
constexpr int kStrCatalogueNotFetched = 2862;
// "... the catalogue could not be written (%s) ..."
constexpr int kStrCatalogueNotWritten = 2863;
// "The track catalogue update could not be finished (%s) ..."
constexpr int kStrCatalogueUnfinished = 2864;

// Holds the frame disabled for the scope, whatever leaves it.
class CFrameHold
{
public:
    explicit CFrameHold(CFrameDisableCount* count) : m_pCount(count)
    {
        if (m_pCount)
            m_pCount->hold();
    }
    ~CFrameHold()
    {
        if (m_pCount)
            m_pCount->release();
    }
    CFrameHold(const CFrameHold&) = delete;
    CFrameHold& operator=(const CFrameHold&) = delete;

private:
    CFrameDisableCount* m_pCount;
};

std::vector<SessList_S> sessionsOfMap(CSessListDb& store, int mapId)
{
    std::vector<SessList_S> sessions;
    CSessListDb::COpenScope scope(store);
    const int count = store.countSessionsOfMap(mapId);
    if (count <= 0)
        return sessions;
    sessions.resize(static_cast<size_t>(count));
    store.querySessionsOfMap(mapId, sessions.data(), count);
    return sessions;
}

// The sessions recorded on each reported track, whether or not its catalogue row changes.
std::vector<std::vector<int>> sessionsOfTracks(CSessListDb* store, const std::vector<TrackMap_S>& tracks)
{
    std::vector<std::vector<int>> ids;
    for (const TrackMap_S& track : tracks)
    {
        ids.emplace_back();
        if (!store)
            continue;
        for (const SessList_S& s : sessionsOfMap(*store, track.mapId))
            ids.back().push_back(s.id);
    }
    return ids;
}

void reanalyseSessions(const CatalogueUpdateInputs_S& in, catalogueFrame_V& frame,
                       const std::vector<std::vector<int>>& perTrack, CReanalysisRecord& record)
{
    CString label;
    loadLangString(990, label);
    for (const std::vector<int>& sessions : perTrack)
    {
        if (sessions.empty())
            continue;
        const int c = static_cast<int>(sessions.size());
        if (in.progress)
        {
            in.progress->showProgress();
            in.progress->setProgress(0, CString());
        }
        for (int j = 0; j < c; ++j)
        {
            if (frame.reanalyse(sessions[static_cast<size_t>(j)]))
                record.done(sessions[static_cast<size_t>(j)]);
            CString text;
            text.Format(L"%s (%d / %d)", label.GetString(), j + 1, c);
            if (in.progress)
                in.progress->setProgress(j == c - 1 ? 100 : j * 100 / c, text);
        }
        frame.postRefreshViews();
        if (in.progress)
            in.progress->hideProgress();
    }
}

// What the user is told when the catalogue was left as it was, or its change left for the next
// start: the track whose files did not come, or why the catalogue could not be written.
CString updateFailureText(const CatalogueUpdateInputs_S& in, const CTrackMapDb::UpdateResult_S& result)
{
    CString text;
    if (result.outcome == CTrackMapDb::UpdateResult_S::notFetched)
    {
        text.Format(plat::runtimeFormat(langString(kStrCatalogueNotFetched).GetString()),
                    result.track.GetString());
        return text;
    }
    CString folder = in.maps->getPath();
    folder = folder.Left(std::max(0, folder.ReverseFind(L'/')));
    const int err = folderWriteCause(folder, result.err ? result.err : EIO);
    const int id = result.outcome == CTrackMapDb::UpdateResult_S::unfinished ? kStrCatalogueUnfinished
                                                                             : kStrCatalogueNotWritten;
    text.Format(plat::runtimeFormat(langString(id).GetString()), writeFailureReason(err).GetString());
    return text;
}

void tell(int id, GuiMessageKind_E kind = kGuiMessageInformation)
{
    CString text;
    loadLangString(id, text);
    guiServices().messageBox(text, kind);
}
} // namespace

bool runCatalogueUpdate(const CatalogueUpdateInputs_S& in, catalogueFrame_V& frame, bool manual)
{
    if (!in.maps)
        return false;
    std::vector<TrackMap_S> tracks;
    {
        CFrameHold hold(in.frameDisable);
        const int since = in.maps->getLatestUpdateDate();
        if (in.changedTracks)
            tracks = in.changedTracks(since);
        const int n = static_cast<int>(tracks.size());
        const std::vector<std::vector<int>> perTrack = sessionsOfTracks(in.sessions, tracks);
        std::vector<int> ids;
        for (const std::vector<int>& track : perTrack)
            ids.insert(ids.end(), track.begin(), track.end());
        // The sessions under the record before the catalogue changes: a stop anywhere after it
        // leaves those not yet analysed against the new gates for the next start. Without the
        // record nothing changes, and the next update brings the same tracks again.
        std::unique_ptr<CReanalysisRecord> record;
        if (in.sessions)
        {
            record = std::make_unique<CReanalysisRecord>(*in.sessions);
            if (!ids.empty() && !record->begin(ids))
            {
                guiServices().messageBox(
                    sessionListWriteFailureText(kStrCatalogueNotRecorded, in.sessions->lastWriteErrno()),
                    kGuiMessageError);
                return false;
            }
        }
        CTrackMapDb::UpdateResult_S result;
        if (n > 0 && in.fetcher)
            result = in.maps->applyPartialUpdate(tracks.data(), n, *in.fetcher, in.progress, in.localTracks);
        if (result.outcome != CTrackMapDb::UpdateResult_S::applied)
        {
            // Unfinished: the next start finishes the catalogue first, then analyses the sessions
            // still recorded. Unchanged: nothing is to be analysed again.
            if (record && result.outcome != CTrackMapDb::UpdateResult_S::unfinished)
                for (const int id : ids)
                    record->done(id);
            if (!in.closing || !*in.closing)
                guiServices().messageBox(updateFailureText(in, result), kGuiMessageError);
            return false;
        }
        if (record)
        {
            std::optional<CRefusalsSaidOnce> refusals;
            if (sessionReanalysis_V* analyser = frame.analyser())
                refusals.emplace(*analyser);
            reanalyseSessions(in, frame, perTrack, *record);
        }
    }
    if (CRegistrySetting::g_GetTrackMapDownloaded())
    {
        if (!tracks.empty())
            tell(959);
        else if (manual)
            tell(829);
        return true;
    }
    if (!frame.startTrackImagePhase())
        guiServices().messageBox(L"[thread_partial_update_tracks] Error: SetTimer failed...",
                                 kGuiMessageError);
    return true;
}

void downloadTrackImages(const std::vector<CString>& urls, const std::vector<CString>& names,
                         const CString& dataFolder, trackFileFetcher_V& fetcher,
                         const std::function<void()>& countDone)
{
    writeDebugLog(L"[downloadMapImg] download all track map img ... [begin]\n");
    const CString folder = dataFolder + L"/maps/png";
    std::error_code ec;
    std::filesystem::create_directories(plat::wideToUtf8(folder.str()), ec);
    for (size_t i = 0; i < urls.size(); ++i)
    {
        const CString name = i < names.size() ? names[i] : CString();
        const bool safe = isPlainFileName(name) && isWebAddress(urls[i]);
        if (!safe || !fetcher.fetchToFile(urls[i], folder + L"/" + name))
            writeDebugLog(L"[downloadMapImg] download all track map img [" + urls[i] + L"] ... [fail]\n");
        if (countDone)
            countDone();
    }
    writeDebugLog(L"[downloadMapImg] download all track map img ... [end]\n");
}
