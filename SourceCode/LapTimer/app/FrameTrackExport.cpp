/*
 * Collects the lines of the users' sport tracks and writes them out in a chosen format. One walk
 * over users and tracks serves the queries and the export alike, with a callback that can end it
 * early. The format number links the other half: it indexes the extension table, is worked out
 * from a typed file name and the filter index, and selects the writer in the export. Nothing is
 * kept between calls, so each one walks the tracks afresh.
 */
#include "FrameTrackExport.h"

#include "GuiServices.h"
#include "LangString.h"
#include "MapLanguage.h"
#include "MapPageOptions.h"
#include "MapPageWriter.h"
#include "RegistrySetting.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportUser.h"
#include "WriteFailure.h"
#include "hxlLib.h"
#include "zqUserProject.h"

#include "utList.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <vector>

namespace
{
enum : int
{
    kStrExportFailed = 256,
    kStrTrackExportFilter = 33601,
};

// Every sport track of every user, in user order; stops early when fn answers false.
void forEachSportTrack(const std::function<bool(CSportTrack*)>& fn)
{
    // Without a project manager the walk visits nothing, so the callers see empty lists or false.
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    if (!mgr)
        return;
    for (CSportUser* user : mgr->users())
    {
        if (!user)
            continue;
        TrackFilter_S all;
        utList_C tracks;
        user->queryTracks(&all, tracks, false);
        // The loop has no step of its own because getNext moves pos on. A null track is passed
        // over without calling fn, and the return leaves both loops, not just this user's.
        for (utListNode_S* pos = tracks.headPosition(); pos;)
            if (auto* track = static_cast<CSportTrack*>(tracks.getNext(pos)); track && !fn(track))
                return;
    }
}
} // namespace

CString trackExportFilter()
{
    CString filter;
    loadLangString(kStrTrackExportFilter, filter);
    return filter;
}

const wchar_t* trackExportExtension(int format)
{
    // Indexed by TrackExportFormat_E, so the order must follow the enum. The two CSV formats share
    // "csv", which is why an extension alone cannot tell them apart.
    static const wchar_t* const kExtensions[] = {L"gpx", L"kml", L"nmea", L"txt", L"pcx5", L"csv", L"csv", L"htm"};
    return format >= 0 && format < kTrackExportFormatCount ? kExtensions[format] : L"";
}

int trackExportFormatOfName(CString& path, int filterIndex)
{
    // An index outside the formats falls back to GPX, so the table lookup below always yields a
    // real extension to add.
    if (filterIndex < 0 || filterIndex >= kTrackExportFormatCount)
        filterIndex = kTrackExportGpx;
    std::wstring name = path.str();
    const size_t slash = name.find_last_of(L'/');
    const size_t dot = name.find_last_of(L'.');
    std::wstring extension;
    // A dot counts only after the last slash and not as the first character following it. In
    // "/run.v2/lap" the dot belongs to the folder, and "/logs/.gpx" has its dot right after the
    // slash, so neither has an extension.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash + 1))
        extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    // The table holds only "htm", so the longer spelling needs its own test.
    if (extension == L"html")
        return kTrackExportMapPage;
    // Decided before the loop, which would stop at the first "csv" entry and never give the second
    // CSV format.
    if (extension == L"csv")
        return filterIndex == kTrackExportCsvRcr ? kTrackExportCsvRcr : kTrackExportCsv;
    for (int format = 0; format < kTrackExportFormatCount; ++format)
        if (extension == trackExportExtension(format))
            return format;
    // An unknown extension is kept as part of the name: "lap.v2" with the KML filter becomes
    // "lap.v2.kml". The caller's path changes only here.
    path = CString((name + L"." + trackExportExtension(filterIndex)).c_str());
    return filterIndex;
}

std::vector<CSportTrack*> sportTracksWithLine()
{
    std::vector<CSportTrack*> tracks;
    forEachSportTrack([&](CSportTrack* track) {
        if (track->getLineObject())
            tracks.push_back(track);
        return true;
    });
    return tracks;
}

std::vector<hxlLine_C*> allSportTrackLines()
{
    std::vector<hxlLine_C*> lines;
    forEachSportTrack([&](CSportTrack* track) {
        if (hxlLine_C* line = track->getLineObject())
            lines.push_back(line);
        return true;
    });
    return lines;
}

bool anySportTrackHasLine()
{
    bool found = false;
    forEachSportTrack([&](CSportTrack* track) {
        // Overwritten for each track, yet a true value survives because returning false ends the
        // walk at once.
        found = track->getLineObject() != nullptr;
        return !found;
    });
    return found;
}

bool runTrackExport(int format, const CString& path, userProjectExport_V* exporter)
{
    utList_C lines;
    utList_C pois;
    bool zoneKnown = false;
    int zoneMinutes = 0;
    forEachSportTrack([&](CSportTrack* track) {
        hxlLine_C* line = track->getLineObject();
        if (!line)
            return true;
        lines.pushBack(line);
        track->getPOIs(pois);
        // Only the first track that has a line sets the zone; later tracks in other zones are
        // written with the same offset.
        if (!zoneKnown)
        {
            // The track's bias is UTC minus local time; the CSV wants minutes east of UTC.
            int bias = 0;
            bool daylight = false;
            CString name;
            track->getTimeZone(bias, daylight, name);
            // A track two hours east of UTC has a bias of -120 and gives 120 here.
            zoneMinutes = -bias;
            zoneKnown = true;
        }
        return true;
    });
    zqUserProject_C* project = getHxlLib().getUserProject();
    const wchar_t* file = path.str().c_str();
    bool written = false;
    // The errno the writer met; 0 when nothing was written for want of a project, an exporter or
    // a line.
    int err = 0;
    if (project && lines.count() > 0)
    {
        switch (format)
        {
        case kTrackExportGpx:
            written = project->exportGpx(exporter, file, lines, pois, nullptr, nullptr, 1, 0, false, &err);
            break;
        case kTrackExportKml:
            written = project->exportTracksKml(exporter, file, lines, false, false, false, &err);
            break;
        case kTrackExportNmea:
            written = project->exportNmea(exporter, file, lines, &err);
            break;
        case kTrackExportTrackPoints:
            written = project->exportTrackPoints(exporter, file, lines, &err);
            break;
        case kTrackExportPcx5:
            written = project->exportPcx5(exporter, file, lines, &err);
            break;
        case kTrackExportCsv:
            written = project->exportCsv(exporter, file, lines, zoneMinutes, &err);
            break;
        case kTrackExportCsvRcr:
            written = project->exportCsvRcr(exporter, file, lines, zoneMinutes, &err);
            break;
        case kTrackExportMapPage:
        {
            hxlMapPageOptions_S options;
            options.languageIndex = getMapLanguageIndex();
            options.engine = CRegistrySetting::g_GetUseChinaGoogleMap() ? 2 : 0;
            options.programFolder = getHxlLib().getProgramFolder();
            options.libraryUrl = g_GetMapLibraryUrl();
            options.libraryUrlKorean = g_GetMapLibraryUrlKorean();
            options.libraryUrlRussian = g_GetMapLibraryUrlRussian();
            // The map page is built from the project's document and does not go through exporter.
            // Besides GPX, it is the only format given the points of interest.
            written = hxlExportMapPage(project->getDoc(), path, &lines, &pois, options, L"", &err);
            break;
        }
        // An unknown format leaves written false and err 0, so the user gets the general failure
        // text.
        default:
            break;
        }
    }
    if (!written)
    {
        CString text;
        // A recorded errno allows a message naming the file and cause; with 0 there is no cause to
        // name.
        if (err != 0)
            text = fileWriteFailureText(path, err);
        else
            loadLangString(kStrExportFailed, text);
        guiServices().messageBox(text, kGuiMessageError);
    }
    return written;
}
