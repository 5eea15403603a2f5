/*
 * Writes an HTML map page for the current tracks, has the host show it, and then exchanges script
 * calls and text commands with it. buildMapPage writes the page; its GenerateData command is
 * answered with lines, points and a view, and onAfterInitGData marks it ready. From then on
 * buildMapPage only asks the page to reload its data, so code that needs a new file must clear
 * m_pageReady first. Start and failure pages clear that flag too. Page numbers are shared by all
 * controls, while the temporary folder belongs to one control.
 */
#include "MapPageCtrl.h"

#include "DebugLog.h"
#include "FileUrl.h"
#include "LangString.h"
#include "MapLanguage.h"
#include "MapPageOptions.h"
#include "MapPageText.h"
#include "MapZoomProj.h"
#include "ProjExportHtml.h"
#include "Registry.h"
#include "RegistrySetting.h"
#include "ShellHelpers.h"
#include "WriteFailure.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportValueObj.h"
#include "UnitSetting.h"
#include "hxlLine.h"
#include "hxlMapScript.h"
#include "hxlPOI.h"

#include "utList.h"
#include "zqGeoBox.h"
#include "zqJsonValue.h"

#include <cerrno>
#include <ctime>
#include <cwchar>
#include <string>

namespace
{
const wchar_t kRelPath[] = L"web/js/imgctrl/images/";
const wchar_t kBundleKey[] = L"Software\\Kelvra Applications\\Lapmira\\Bundle";
constexpr int kMapPages = 15;
constexpr int kFailPages = 5;
int g_mapPageNumber = 0;
int g_failPageNumber = 0;

// Splits at colons and drops empty fields, so "cmd::a:" gives "cmd" and "a". The field counts
// tested in onJsCommand therefore count non-empty fields only, with "cmd" and the command name
// included.
std::vector<std::wstring> splitFields(const std::wstring& text)
{
    std::vector<std::wstring> fields;
    size_t at = 0;
    // After the last field at is npos, and the next search from there ends the loop.
    while ((at = text.find_first_not_of(L':', at)) != std::wstring::npos)
    {
        const size_t end = text.find(L':', at);
        fields.push_back(text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        at = end;
    }
    return fields;
}

// A missing field and one that does not start with a number both give 0, which findLapPointById
// takes as no point.
int fieldInt(const std::vector<std::wstring>& fields, size_t index)
{
    return index < fields.size() ? static_cast<int>(std::wcstol(fields[index].c_str(), nullptr, 10)) : 0;
}

// Coordinates go to the page as text with eight decimals, so their form does not depend on how a
// JSON number would be written.
CString fixed8(double value)
{
    std::wstring out;
    appendJsFixed(out, value, 8);
    return CString(out);
}

CSportLapPoint* findLapPointById(int id)
{
    CSportValueObj* obj = id ? findValueObjById(id) : nullptr;
    // The id may belong to another kind of value object, so the type is checked before the cast;
    // such an id gives null.
    return obj && obj->getTypeId() == SPORT_LAP_POINT ? static_cast<CSportLapPoint*>(obj) : nullptr;
}

const wchar_t* lapTypeName(int type)
{
    switch (type)
    {
    case CSportLapPoint::LAP_START_FINISH:
        return L"EStartFinishPoint";
    case CSportLapPoint::LAP_START:
        return L"EStartPoint";
    case CSportLapPoint::LAP_FINISH:
        return L"EFinishPoint";
    case CSportLapPoint::LAP_SPLIT:
        return L"ESplitPoint";
    default:
        return L"";
    }
}

std::unique_ptr<zqJsonValue_C> jsonText(const CString& text)
{
    return jsonNew(text.GetString());
}

CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// Gives the time of day in the computer's time zone, not in UTC; the date is dropped.
CString localClock(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    std::tm local{};
    wchar_t text[32];
    if (!localtime_r(&t, &local))
        return L"-1:-1:-1";
    swprintf(text, 32, L"%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Keeps the host's busy state on for the life of the object. buildMapPage leaves at many points,
// and the destructor ends the busy state on each of them.
struct BusyScope_S
{
    explicit BusyScope_S(mapPageHost_V& host) : m_host(host) { m_host.setBusy(true); }
    ~BusyScope_S() { m_host.setBusy(false); }
    mapPageHost_V& m_host;
};
} // namespace

int nextMapPageNumber()
{
    const int number = g_mapPageNumber;
    // Counts in a ring: 13, 14, 0, 1. Consecutive pages thus get different file names while the
    // number of files in a folder stays bounded.
    g_mapPageNumber = (g_mapPageNumber + 1) % kMapPages;
    return number;
}

int nextFailPageNumber()
{
    const int number = g_failPageNumber;
    g_failPageNumber = (g_failPageNumber + 1) % kFailPages;
    return number;
}

void resetMapPageNumbers()
{
    g_mapPageNumber = 0;
    g_failPageNumber = 0;
}

CMapPageCtrl::CMapPageCtrl(mapPageHost_V& host, int engineKind) : m_host(host), m_nEngineKind(engineKind)
{
    resetState();
}

// Returns the options and tracks to their starting values without telling the page. The folder,
// the last page path and the program folder stay, and m_markerInfo keeps its old numbers, which
// m_hasMarkerInfo then marks as not to be sent.
void CMapPageCtrl::resetState()
{
    m_pageReady = false;
    m_enableEarthView = true;
    m_enableEditMap = true;
    m_showOfflineBtn = false;
    m_enableGraphMarker = false;
    m_enableLapAnalysis = false;
    m_mapType = 0;
    m_pTrack = nullptr;
    m_tracks.clear();
    m_hasMarkerInfo = false;
    m_pOfflineHandler = nullptr;
}

const CString& CMapPageCtrl::pageFolder()
{
    // A failed attempt leaves m_folder empty, so the next call tries again; callers have to test
    // the result for empty.
    if (m_folder.IsEmpty())
        m_folder = makeTempWorkFolder();
    return m_folder;
}

void CMapPageCtrl::forgetTracks()
{
    m_pTrack = nullptr;
    m_tracks.clear();
}

// Stores the bare pointer and takes no ownership, so the track has to stay alive until another
// setTrack, resetPage or resetState lets go of it. Null leaves the control without tracks. If the
// page is already ready, the new track reaches it by a data reload instead of a new file.
void CMapPageCtrl::setTrack(CSportTrack* track)
{
    m_pTrack = track;
    m_tracks.clear();
    if (track)
        m_tracks.push_back(track);
    if (m_host.hasBrowser())
        buildMapPage();
}

bool CMapPageCtrl::resetPage()
{
    // Cleared before buildMapPage, which would otherwise only reload the data of the existing
    // page.
    m_pageReady = false;
    forgetTracks();
    if (m_host.hasBrowser())
        buildMapPage();
    return true;
}

int CMapPageCtrl::iconType() const
{
    // No track or several tracks have no single sport, so they take type 8, the "other" icon.
    if (m_tracks.empty() || m_tracks.size() >= 2)
        return 8;
    return m_tracks.back()->getSportType();
}

// Collects lines, points and options, writes them to the next numbered file and navigates there.
// Each failure returns before navigate, so a page that was not written completely is never opened
// as the map. The ready flag is not set here but in afterInitGData, once the page has reported
// back.
void CMapPageCtrl::buildMapPage()
{
    if (!m_host.hasBrowser())
        return;
    BusyScope_S busy(m_host);
    if (m_pageReady)
    {
        reloadData();
        return;
    }
    // Cleared so that the message below cannot report an error left over from an earlier call. If
    // the folder already exists, pageFolder makes no system call at all.
    errno = 0;
    const CString folder = pageFolder();
    if (folder.IsEmpty())
    {
        sayNoPageFolder(errno);
        return;
    }
    const CString root = withTrailingSlash(m_programFolder);
    const CString path = withTrailingSlash(folder) + L"GoogleMapTempFile" + CString(std::to_wstring(nextMapPageNumber())) + L".htm";

    hxlExportSettings_S settings(1);
    settings.outputPath = path.GetString();
    settings.filesFolder = folder.GetString();
    settings.chinaMap = CRegistrySetting::g_GetUseChinaGoogleMap() ? 1 : 0;
    settings.encodedLines = 1;

    utList_C lines;
    utList_C pois;
    for (CSportTrack* track : m_tracks)
    {
        hxlLine_C* line = track ? track->getLineObject() : nullptr;
        // One track without a line object ends the whole build, and the page on screen stays as it
        // is.
        if (!line)
            return;
        lines.pushBack(line);
        track->getPOIs(pois);
    }

    zqJsonValue_C option(jsonObject);
    option.addMember(L"mapType", jsonNew(m_mapType));
    const auto flag = [&](const wchar_t* name, bool on) { option.addMember(name, jsonBool(on)); };
    flag(L"mapBigControl", true);
    flag(L"mapOverview", true);
    flag(L"callByReload", false);
    flag(L"enableEarthView", m_enableEarthView);
    flag(L"enableEditMap", m_enableEditMap);
    flag(L"showOfflineBtn", m_showOfflineBtn);
    flag(L"enableGraphMarker", m_enableGraphMarker);
    flag(L"enableLapAnalysis", m_enableLapAnalysis);
    flag(L"fitToTrack", true);
    flag(L"sBar", false);
    // The same view generateData starts from when there is nothing to fit: latitude 45, longitude
    // 10, zoom 2.
    option.addMember(L"zoomLevel", jsonNew(2));
    option.addMember(L"startLat", jsonNew(45));
    option.addMember(L"startLon", jsonNew(10));
    for (const wchar_t* name : {L"minLon", L"minLat", L"maxLat", L"maxLon"})
        option.addMember(name, jsonNew(-5000.0));
    auto tBar = jsonNew(jsonObject);
    for (const wchar_t* name : {L"funcReload", L"funcSlideShow", L"funcAddPOI"})
        tBar->addMember(name, jsonBool(0));
    option.addMember(L"tBar", std::move(tBar));
    auto poiCmd = jsonNew(jsonObject);
    for (const wchar_t* name : {L"funcEdit", L"funcSaveAsTarget"})
        poiCmd->addMember(name, jsonBool(0));
    option.addMember(L"poiCmd", std::move(poiCmd));
    auto posIcon = jsonNew();
    // The position marker follows the sport of a single track, through iconType.
    getPoiIconDescriptor(*posIcon, kRelPath, iconType());
    option.addMember(L"iconPosOpt", std::move(posIcon));
    auto lineIcon = jsonNew();
    makeIconDescriptor(*lineIcon, kRelPath, L"line_flag.png", 32, 32, 12, 28);
    option.addMember(L"iconLineOpt", std::move(lineIcon));
    auto miniIcon = jsonNew();
    // Anchored at its centre, 8 of 16 pixels each way, unlike the flag above, whose anchor lies
    // near its lower edge.
    makeIconDescriptor(*miniIcon, kRelPath, L"line_start.png", 16, 16, 8, 8);
    option.addMember(L"iconMinimapPoiOpt", std::move(miniIcon));
    option.addMember(L"tileUrl", jsonNew(g_GetMapTileUrl().GetString()));

    utList_C noPhotos;
    hxlProjExportHtml_C page(&settings, &lines, &pois, &noPhotos);
    const CString library = g_GetMapLibraryUrl();
    const CString search = g_GetMapSearchUrl();
    // The online scripts are referenced only when an address is configured. With an empty address
    // the page is still written, using the assets from the program folder.
    if (!library.IsEmpty())
        page.head.addScriptRef(library + L"/maps?file=api&oe=ISO-8859-1&v=2.140" + getMapLanguageParam(), false);
    if (!search.IsEmpty())
    {
        page.head.addScriptRef(search + L"/uds/api?file=uds.js&v=1.0" + getMapLanguageParam(), false);
        page.head.addScriptRef(search + L"/uds/solutions/localsearch/gmlocalsearch.js", false);
        page.head.addCssRef(search + L"/uds/css/gsearch.css", false);
        page.head.addCssRef(search + L"/uds/solutions/localsearch/gmlocalsearch.css", false);
    }
    // The language index picks the page's own language file, matching the language parameter given
    // to the online scripts above.
    addMapPageAssets(page.head, root, root, getMapLanguageIndex());
    // Kept for the comparison with the missing files below, which is by exact text; both must be
    // built from the same root.
    const CString mainScript = root + kMapPageScript;
    addMapPageVariables(page.head, option, root, settings.chinaMap != 0);
    page.head.addStatement(L"gApJsCtrl = true;", nullptr);
    // Any other engine kind adds no statement, so gBrowserEngine is not set here.
    if (m_nEngineKind == 0)
        page.head.addStatement(L"gBrowserEngine = 'CHROME'; ", nullptr);
    else if (m_nEngineKind == 1)
        page.head.addStatement(L"gBrowserEngine = 'IE'; ", nullptr);
    // The work waits for onload, when the elements of the document exist. initLayout runs before
    // mapMain, and an exception from either is shown only if gEchoError is set.
    page.head.addStatement(L"window.onload = function() { try { initLayout(); mapMain(); } catch(e){ "
                           L"if(gEchoError){expose(e, 'popup');} } };",
                           nullptr);
    if (!page.exportFile())
    {
        sayPageNotWritten(path, page.writeError());
        return;
    }
    // A missing file is logged and tolerated, for example an image; only the main script decides
    // whether the page is usable.
    bool dead = false;
    for (const CString& missing : page.missingFiles())
    {
        writeDebugLog(L"[CMapPageCtrl] the map page could not embed " + missing + L"\n");
        dead = dead || missing == mainScript;
    }
    // Without its script the page would stay empty: the failure page offers a reload instead.
    if (dead)
    {
        showLoadFailedPage();
        return;
    }
    // Recorded only now, so lastPagePath keeps the previous page when the export failed.
    m_lastPage = path;
    m_host.navigate(fileUrlOf(path));
}

// The logo name only decides which page is shown: with a non-empty value it is the fixed start
// page in the program folder, otherwise a blank one. The value itself is not used as a path. A key
// that cannot be opened counts as empty.
void CMapPageCtrl::showStartPage()
{
    if (!m_host.hasBrowser())
        return;
    CString logo;
    CRegistry key(0);
    if (key.open(kBundleKey, HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE))
        logo = key[L"LogoFileName"].getString();
    // The map page is being left, so the next buildMapPage has to write a complete page.
    m_pageReady = false;
    m_host.navigate(logo.IsEmpty() ? CString(L"about:blank")
                                   : fileUrlOf(withTrailingSlash(m_programFolder) + L"googleMap_init_en.htm"));
}

// Builds a small page with an image, a message and two buttons, and lets the host write and show
// it. It needs neither the map scripts nor the exporter, so it works when those are what failed.
void CMapPageCtrl::showLoadFailedPage()
{
    if (!m_host.hasBrowser())
        return;
    errno = 0;
    const CString folder = pageFolder();
    // Copied at once, because the calls that follow may change errno before the message is given.
    const int folderError = errno;
    // The two engines reach the host differently. The reload button becomes
    // location.href='CMD:ReloadGoogleMapPage' for kind 1 and
    // window.jsCmd.Call('CMD:ReloadGoogleMapPage') for the others; call and close must stay a
    // matching pair.
    const wchar_t* call = m_nEngineKind == 1 ? L"location.href='CMD:" : L"window.jsCmd.Call('CMD:";
    const wchar_t* close = m_nEngineKind == 1 ? L"'" : L"')";
    std::wstring html = L"<html>\n<body>\n<table cellpadding=\"3\" cellspacing=\"5\">\n"
                        L"<tr><td valign=\"top\" align=\"left\">\n"
                        L"<img id=\"pagerrorImg\" SRC=\"" +
                        withTrailingSlash(m_programFolder).str() + L"web/js/imgctrl/images/pagerror.png\"></td>\n"
                        L"<td align=\"left\" valign=\"middle\" width=\"360\">\n<h2>";
    // Language texts are escaped before they go into the heading and the quoted button values,
    // where a markup character would break the page.
    appendHtmlEscaped(html, langText(123).GetString());
    html += L"</h2></td>\n</tr>\n</table><form>\n<input type=submit value=\"";
    appendHtmlEscaped(html, langText(124).GetString());
    html += L"\" onClick=\"" + std::wstring(call) + L"ReloadGoogleMapPage" + close + L"\">\n<input type=submit value=\"";
    appendHtmlEscaped(html, langText(629).GetString());
    html += L"\" onClick=\"" + std::wstring(call) + L"ShowOfflineMap" + close + L"\">\n</form>\n</body>\n</html>\n";
    // A page the host cannot write the host says itself.
    if (!folder.IsEmpty())
    {
        const CString path =
            withTrailingSlash(folder) + L"FailConnectGoogleMapTemp" + CString(std::to_wstring(nextFailPageNumber())) + L".htm";
        if (m_host.loadHtml(CString(html), path))
            m_lastPage = path;
    }
    else
        sayNoPageFolder(folderError);
    // Even if nothing could be shown, the map page no longer counts as ready, so the next
    // buildMapPage writes a file instead of calling a script function the failure page lacks.
    m_pageReady = false;
}

// Passes no data along; lines and points travel through generateData.
void CMapPageCtrl::reloadData()
{
    m_host.callJs(L"appReloadData", {});
}

// Calls made before the page is ready are dropped, not queued. Latitude 0, longitude 0 and zoom 0
// together count as no position, but the point 0, 0 with zoom 3 is sent.
void CMapPageCtrl::zoomTo(const zqGeoPoint_C& point, int zoom)
{
    if (!m_pageReady || !m_host.hasBrowser() || (point.lat == 0 && point.lon == 0 && zoom == 0))
        return;
    m_host.callJs(L"wndZoomToFromAP", {fixed8(point.lat), fixed8(point.lon), CString(std::to_wstring(zoom))});
}

// Sends a lap point to the page as a JSON object; point must not be null. The id is that of its
// POI, or 0 without one. Neither the browser nor m_pageReady is checked here, which lets
// afterInitGData use it before the page counts as ready.
void CMapPageCtrl::addLapPoint(const CSportLapPoint* point)
{
    double lat = 0;
    double lon = 0;
    point->getPosition(lat, lon);
    zqJsonValue_C json(jsonObject);
    json.addMember(L"id", jsonNew(point->getPOI() ? static_cast<int>(point->getPOI()->getId()) : 0));
    json.addMember(L"type", jsonNew(lapTypeName(point->getLapType())));
    // Gates made by the manager keep their name on the stored point.
    CString name = point->getName();
    if (name.IsEmpty() && point->getPOI() && point->getPOI()->getName())
        name = point->getPOI()->getName();
    json.addMember(L"name", jsonText(name));
    json.addMember(L"lat", jsonText(fixed8(lat)));
    json.addMember(L"lng", jsonText(fixed8(lon)));
    m_host.callJs(L"appAddLapPoint", {CString(json.toString(true))});
}

// Sends only id and position, as name and type do not change. onJsCommand also uses it to put a
// dragged marker back at the stored position.
void CMapPageCtrl::updateLapPoint(const CSportLapPoint* point)
{
    double lat = 0;
    double lon = 0;
    point->getPosition(lat, lon);
    zqJsonValue_C json(jsonObject);
    json.addMember(L"id", jsonNew(point->getPOI() ? static_cast<int>(point->getPOI()->getId()) : 0));
    json.addMember(L"lat", jsonText(fixed8(lat)));
    json.addMember(L"lng", jsonText(fixed8(lon)));
    m_host.callJs(L"appUpdateLapPoint", {CString(json.toString(true))});
}

// Takes the marker off the page only; the project's own point is removed separately, as
// onJsCommand does.
void CMapPageCtrl::removeLapPoint(int id)
{
    m_host.callJs(L"appRemoveLapPoint", {CString(std::to_wstring(id))});
}

void CMapPageCtrl::reloadPage()
{
    if (m_host.hasBrowser())
        m_host.callJs(L"appReload", {});
}

// Sends labels and values as finished text, so the page needs neither units nor translations.
// Nothing is sent while graph markers are off. The info is not stored: what afterInitGData sends
// for a new page is m_markerInfo.
void CMapPageCtrl::sendMarkerInfo(const MapMarkerInfo_S& info)
{
    if (!m_enableGraphMarker)
        return;
    CUnitSetting* units = getUnitSetting();
    // The unit object is shared, so its distance unit is refreshed from the settings before the
    // format calls below.
    units->m_nDistanceUnit = CRegistrySetting::g_GetDistanceUnit();
    const auto withUnit = [](const CString& value, const CString& unit) { return value + L" " + unit; };
    CString value;
    CString unit;
    zqJsonValue_C json(jsonObject);
    json.addMember(L"MarkerInfo", jsonText(langText(416)));
    json.addMember(L"Marker1", jsonText(langText(417)));
    json.addMember(L"Marker2", jsonText(langText(418)));
    json.addMember(L"Marker1Lat", jsonText(fixed8(info.lat1)));
    json.addMember(L"Marker1Lng", jsonText(fixed8(info.lon1)));
    json.addMember(L"Marker2Lat", jsonText(fixed8(info.lat2)));
    json.addMember(L"Marker2Lng", jsonText(fixed8(info.lon2)));
    json.addMember(L"Time", jsonText(langText(248)));
    json.addMember(L"TimeData1", jsonText(localClock(info.time1)));
    json.addMember(L"TimeData2", jsonText(localClock(info.time2)));
    json.addMember(L"Distance", jsonText(langText(191)));
    // Each format call fills both value and unit, so the pair must be turned into JSON before the
    // next call overwrites it.
    units->formatDistance(info.distance1, value, unit, false);
    json.addMember(L"DistanceData1", jsonText(withUnit(value, unit)));
    units->formatDistance(info.distance2, value, unit, false);
    json.addMember(L"DistanceData2", jsonText(withUnit(value, unit)));
    json.addMember(L"Speed", jsonText(langText(192)));
    units->formatSpeed(info.speed1, value, unit, 2);
    json.addMember(L"SpeedData1", jsonText(withUnit(value, unit)));
    units->formatSpeed(info.speed2, value, unit, 2);
    json.addMember(L"SpeedData2", jsonText(withUnit(value, unit)));
    json.addMember(L"Elevation", jsonText(langText(193)));
    units->formatAltitude(info.elevation1, value, unit);
    json.addMember(L"ElevationData1", jsonText(withUnit(value, unit)));
    units->formatAltitude(info.elevation2, value, unit);
    json.addMember(L"ElevationData2", jsonText(withUnit(value, unit)));
    m_host.callJs(L"onUpdateMarker", {CString(json.toString(true))});
}

void CMapPageCtrl::editLine(hxlLine_C* line)
{
    if (!line || !m_host.hasBrowser())
        return;
    std::wstring object;
    // Converted with the same arguments as in generateData, so the page receives the line in the
    // same form.
    hxlLineToJsObject(line, object, CRegistrySetting::g_GetUseChinaGoogleMap(), false);
    m_host.callJs(L"onEditLine", {CString(object)});
}

// Takes longitude first but passes latitude first, the order used for the page's zoom function as
// well.
void CMapPageCtrl::showPosition(double longitude, double latitude)
{
    if (m_host.hasBrowser())
        m_host.callJs(L"onPosition", {fixed8(latitude), fixed8(longitude)});
}

// Answers the page's request with the lines and points of the tracks, then the edit state, then a
// view that fits all lines.
void CMapPageCtrl::generateData()
{
    // A track without a line is answered as no track at all: the page then still gets its
    // (empty) data and finishes starting.
    std::vector<CSportTrack*> tracks;
    for (CSportTrack* track : m_tracks)
        if (track && track->getLineObject())
            tracks.push_back(track);
    // One unusable track drops them all: with three tracks and one lacking a line, 2 differs from
    // 3 and the list is emptied.
    if (tracks.size() != m_tracks.size())
        tracks.clear();

    const bool china = CRegistrySetting::g_GetUseChinaGoogleMap();
    zqGeoBox_C box;
    // Arrays of the objects themselves (the page evaluates them as script); a line or point that
    // gives no object is left out rather than written as an empty element.
    std::wstring lines = L" [ ";
    std::wstring pois = L" [ ";
    bool firstLine = true;
    bool firstPoi = true;
    hxlDoc_C* db = nullptr;
    // The photo manager keeps no scaled copies yet: the pop-ups name no photo files.
    const wchar_t* photoFolder = L"";
    for (CSportTrack* track : tracks)
    {
        db = track->getTrackDb(true);
        hxlLine_C* line = track->getLineObject();
        zqGeoBox_C lineBox;
        // A line without bounds adds nothing to the box, but it can still be sent.
        if (line->getBounds(lineBox))
            box.extendBox(lineBox);
        std::wstring object;
        if (hxlLineToJsObject(line, object, china, false))
        {
            // The separator goes before every element but the first, so skipped objects leave no
            // stray comma: two lines give " [ a , b ] ".
            lines += firstLine ? L"" : L" , ";
            lines += object;
            firstLine = false;
        }
        utList_C trackPois;
        track->getPOIs(trackPois);
        // getNext moves it to the next node, so the continue below still advances the loop.
        for (utListNode_S* it = trackPois.headPosition(); it;)
        {
            object.clear();
            if (!hxlPoiToJsObject(static_cast<hxlPOI_C*>(trackPois.getNext(it)), object, photoFolder, china, 0,
                                  nullptr))
                continue;
            pois += firstPoi ? L"" : L" , ";
            pois += object;
            firstPoi = false;
        }
    }
    lines += L" ] ";
    pois += L" ] ";
    // Taken from the filtered list, not through iconType, which looks at m_tracks and would count
    // tracks dropped above.
    const int type = tracks.empty() || tracks.size() >= 2 ? 8 : tracks.back()->getSportType();
    zqJsonValue_C icon;
    getPoiIconDescriptor(icon, kRelPath, type);
    m_host.callJs(L"appGenerateData", {CString(lines), CString(pois), CString(icon.toString(true))});
    // Editing needs a track as well as the option, so an empty page has it turned off.
    m_host.callJs(L"appEnableEditMap", {!tracks.empty() && m_enableEditMap ? L"true" : L"false"});

    // The constructor takes longitude before latitude; this view stays when there is no track data
    // or no valid box.
    zqGeoPoint_C centre(10, 45, -5000.0);
    int zoom = 2;
    if (db && box.isValid())
    {
        int width = 0;
        int height = 0;
        m_host.viewSize(width, height);
        zoom = CMapZoomProj::getInstance()->fitZoom(box.min.lon, box.max.lon, box.min.lat, box.max.lat, width, height);
        // The centre is the mean of the edges: longitudes 10 and 12 give 11.
        centre = zqGeoPoint_C((box.min.lon + box.max.lon) * 0.5, (box.min.lat + box.max.lat) * 0.5, -5000.0);
    }
    zoomTo(centre, zoom);
}

// Brings a freshly started page up to date with marker values and lap points, each only if its
// option is on.
void CMapPageCtrl::afterInitGData()
{
    if (m_enableGraphMarker && m_hasMarkerInfo)
        sendMarkerInfo(m_markerInfo);
    if (m_enableLapAnalysis)
        for (CSportLapPoint* point : CSportProjMgr::getInstance()->getLapPoints())
            addLapPoint(point);
    // From here on zoomTo takes effect and buildMapPage reloads data instead of writing a new
    // file.
    m_pageReady = true;
}

// Splits the text and compares the command name, in most cases with the field count too. True
// means recognised, even if the command had nothing to do; an unknown name or a wrong count gives
// false, although cancel has already been set.
bool CMapPageCtrl::onJsCommand(const CString& text, bool* cancel)
{
    const std::vector<std::wstring> f = splitFields(text.str());
    const size_t n = f.size();
    if (n == 0 || f[0] != L"cmd")
        return false;
    if (cancel)
        *cancel = true;
    // A lone "cmd" gives an empty name, which matches no command. The reference keeps the
    // temporary string alive until the end of the function.
    const std::wstring& name = n > 1 ? f[1] : std::wstring();
    struct Row_S
    {
        const wchar_t* name;
        size_t count; // 0: any
    };
    // The commands without an effect: recognised by name and field count only.
    static const Row_S kQuiet[] = {{L"mapMouseMove", 4},    {L"mapTypeChanged", 3},  {L"onSelectPOI", 4},
                                   {L"POIProperyEdit", 3},  {L"DestProperyEdit", 3}, {L"UserAddPOI", 0},
                                   {L"UserAddDest", 0},     {L"POISaveAsTarget", 3}, {L"onInitLayout", 2},
                                   {L"LapAnalysisAddStartFinishPnt", 0}, {L"LapAnalysisAddSplitPnt", 0}};
    // A count of 3 means one argument after "cmd" and the name: "cmd:mapTypeChanged:2" matches,
    // while the same command without its argument falls through to false.
    for (const Row_S& row : kQuiet)
        if (name == row.name && (row.count == 0 || row.count == n))
            return true;
    if ((name == L"RefreshStatus" && n == 8) || (name == L"ReloadGoogleMapPage" && n == 2))
    {
        // The tracks are dropped first, so the page is built or reloaded empty until setTrack
        // supplies a track again.
        forgetTracks();
        if (m_host.hasBrowser())
            buildMapPage();
        return true;
    }
    if (name == L"onAfterInitGData" && n == 2)
    {
        afterInitGData();
        return true;
    }
    if (name == L"MapEditor" && n == 2)
    {
        if (m_enableEditMap && m_pTrack)
            BusyScope_S busy(m_host);
        return true;
    }
    if (name == L"LapAnalysisMoveLapPnt")
    {
        // The dragged marker goes back: lap points are not moved from the page.
        if (CSportLapPoint* point = findLapPointById(fieldInt(f, 2)))
            updateLapPoint(point);
        return true;
    }
    if (name == L"LapAnalysisRemoveLapPnt")
    {
        // The id is the third field: "cmd:LapAnalysisRemoveLapPnt:12" gives 12.
        const int id = fieldInt(f, 2);
        if (CSportLapPoint* point = findLapPointById(id))
        {
            // The project goes first and the page after it, by id, so the point is not touched
            // once it has been removed. An unknown id changes neither side.
            CSportProjMgr::getInstance()->removeLapPoint(point);
            removeLapPoint(id);
        }
        return true;
    }
    if (name == L"ShowOfflineMap")
    {
        // The handler runs only if the button is enabled, a track is set and a function is
        // registered; otherwise the command is accepted without effect.
        if (m_showOfflineBtn && m_pTrack && m_pOfflineHandler && m_pOfflineHandler->function)
            m_pOfflineHandler->function(m_pOfflineHandler->user);
        return true;
    }
    if (name == L"GenerateData")
    {
        generateData();
        return true;
    }
    return false;
}
