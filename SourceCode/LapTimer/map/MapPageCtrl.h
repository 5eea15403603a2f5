#pragma once
// The map page control without its window: it writes the page of its sport tracks into a
// private temporary folder (the only pages the browser bridge trusts), calls the page's script
// functions and answers the commands the page sends back ("cmd:name:field..."). The browser side
// (navigation, script calls, its size, the wait cursor) is the host's.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

class CSportLapPoint;
class CSportTrack;
class hxlLine_C;
class zqGeoPoint_C;

class mapPageHost_V
{
public:
    virtual ~mapPageHost_V() = default;
    virtual bool hasBrowser() const = 0;
    // False when there is no page or the call failed.
    virtual bool callJs(const CString& function, const std::vector<CString>& args) = 0;
    virtual void navigate(const CString& url) = 0;
    // Writes the page (UTF-8 with its mark) and shows it; a failure is told to the user.
    virtual bool loadHtml(const CString& html, const CString& path) = 0;
    virtual void viewSize(int& width, int& height) const = 0;
    virtual void setBusy(bool busy) = 0;
};

struct MapMarkerInfo_S
{
    int64_t time1 = 0; // seconds since 1970, UTC
    int64_t time2 = 0;
    double distance1 = 0; // km
    double distance2 = 0;
    double speed1 = 0; // km/h
    double speed2 = 0;
    double elevation1 = 0; // m
    double elevation2 = 0;
    double lat1 = 0;
    double lon1 = 0;
    double lat2 = 0;
    double lon2 = 0;
};

struct MapOfflineHandler_S
{
    void (*function)(void* user) = nullptr;
    void* user = nullptr;
};

class CMapPageCtrl
{
public:
    // engineKind 0: the built-in engine (the page is told 'CHROME'); 1 the older one ('IE').
    CMapPageCtrl(mapPageHost_V& host, int engineKind);
    virtual ~CMapPageCtrl() = default;
    CMapPageCtrl(const CMapPageCtrl&) = delete;
    CMapPageCtrl& operator=(const CMapPageCtrl&) = delete;

    void resetState();
    void setTrack(CSportTrack* track);
    bool resetPage();
    void buildMapPage();
    // The start page named by the Bundle key's LogoFileName (read only); about:blank without one.
    void showStartPage();
    void showLoadFailedPage();
    void reloadData();
    void zoomTo(const zqGeoPoint_C& point, int zoom);
    void addLapPoint(const CSportLapPoint* point);
    void updateLapPoint(const CSportLapPoint* point);
    void removeLapPoint(int id);
    void reloadPage();
    void sendMarkerInfo(const MapMarkerInfo_S& info);
    void editLine(hxlLine_C* line);
    void showPosition(double longitude, double latitude);

    // True when the text was a command this control handled. A "cmd" text always sets cancel
    // (the navigation never happens); names and field counts match exactly.
    bool onJsCommand(const CString& text, bool* cancel);

    // The folder the pages go to (made on first use); the last page written.
    const CString& pageFolder();
    const CString& lastPagePath() const { return m_lastPage; }

    bool m_pageReady = false;
    bool m_enableEarthView = true;
    bool m_enableEditMap = true;
    bool m_showOfflineBtn = false;
    bool m_enableGraphMarker = false;
    bool m_enableLapAnalysis = false;
    int m_mapType = 0;
    CSportTrack* m_pTrack = nullptr;
    std::vector<CSportTrack*> m_tracks;
    bool m_hasMarkerInfo = false;
    MapMarkerInfo_S m_markerInfo;
    MapOfflineHandler_S* m_pOfflineHandler = nullptr;
    CString m_programFolder; // where the "web" tree is

private:
    void forgetTracks();
    void generateData();
    void afterInitGData();
    int iconType() const;

    mapPageHost_V& m_host;
    int m_nEngineKind;
    CString m_folder;
    CString m_lastPage;
};

// The page file counters shared by every control: map pages 0..14, failure pages 0..4.
int nextMapPageNumber();
int nextFailPageNumber();
void resetMapPageNumbers();
