#pragma once
// The stand-alone map page: an XHTML document that loads the program's map scripts from the
// program folder (and a map library when its address is set) and carries the points of interest
// and lines as script arrays. Saved as UTF-16LE with a byte-order mark, lines ending in CR LF.

#include "Platform/mfc/CString.h"

#include "zqGeoBox.h"
#include "zqString.h"

#include <cstdint>
#include <string>

class hxlDoc_C;
class utList_C;

struct hxlMapIconOpt_S
{
    zqString_C relPath;
    zqString_C fileName;
    int width = 0;
    int height = 0;
    int anchorX = 0;
    int anchorY = 0;

    // {'relPath':'..','fileName':'..','width':w,'height':h,'anchorX':x,'anchorY':y}; an empty
    // text is written as null.
    std::wstring toScript() const;
};

struct hxlMapPageOptions_S
{
    int languageIndex = 0;     // 0..11: the page script's language table
    uint8_t engine = 0;        // 2 China positions and "gvbChinaMap"; 3 Korean, 4 Russian library
    uint8_t mapType = 0;
    uint8_t controlFlags = 0;  // bit 0 overview map, bit 1 large map control
    uint8_t zoomLevel = 0;
    zqString_C apiKey;         // the map library's key; empty for none
    uint8_t balloonOnFocus = 0;
    uint8_t callByReload = 0;
    double startLat = 0;
    double startLon = 0;
    int currentPoiId = 0;      // above 0 writes gvnCurPOIID
    uint8_t toolBar = 0;       // 0 writes 'tBar':null
    uint8_t funcReload = 0;
    uint8_t funcSlideShow = 0;
    uint8_t funcAddPOI = 0;
    uint8_t funcEdit = 0;
    uint8_t funcSaveAsTarget = 0;
    uint8_t statusBar = 0;
    hxlMapIconOpt_S lineIcon;
    hxlMapIconOpt_S positionIcon;
    hxlMapIconOpt_S minimapPoiIcon;
    CString programFolder;     // where the page's "web" tree is
    CString libraryUrl;        // the map library's address; empty: no library reference
    CString libraryUrlKorean;  // the same for engine 3
    CString libraryUrlRussian; // the same for engine 4
};

struct hxlMapPageLine_S
{
    uint32_t id = 0;
    const wchar_t* name = L"";
    std::wstring points;
    std::wstring levels;
    std::wstring color;
    int width = 0;
    double distance = 0;
    zqGeoBox_C bounds;
    zqGeoPoint_C start;
};

class hxlMapPageWriter_C
{
public:
    // Writes the prologue and the head up to the page's data; fills empty icon descriptors of
    // the options with their defaults.
    explicit hxlMapPageWriter_C(hxlMapPageOptions_S* options);

    void beginMarkers();
    void addMarker(double longitude, double latitude, const std::wstring& object);
    void endMarkers();
    void beginLines();
    void addLine(const hxlMapPageLine_S& line);
    // The same line object from its values, without its distance and start point.
    void addLineValues(uint32_t id, const wchar_t* name, const std::wstring& points, const std::wstring& levels,
                       const std::wstring& color, int width, const zqGeoBox_C& bounds);
    // A line given as a plain point list, an entry of the lines' array: the points as
    // "new GLatLng(lat,lon)", a hundred to a row.
    void beginPointList();
    void addPoint(double longitude, double latitude);
    void endPointList();
    void endLines();
    // Kept, not written.
    void setPair(int a, int b);
    // The page's end and its write; false with the errno in *err (when asked) when it failed.
    bool finish(const CString& path, int* err = nullptr);

    const std::wstring& text() const { return m_text; }

private:
    // A line object's members up to its width, after the separator from the entry before.
    void beginLineObject(uint32_t id, const wchar_t* name, const std::wstring& points, const std::wstring& levels,
                         const std::wstring& color, int width);

    hxlMapPageOptions_S* m_pOptions;
    int m_nMarkerCount = 0;
    int m_nLineCount = 0; // line objects and point lists
    int m_nPointCount = 0; // points of the open point list
    int m_pair[2] = {0, 0};
    std::wstring m_text;
    zqGeoBox_C m_bounds;
};

// The page of the listed points of interest (sorted by time, untimed last) and lines (sorted by
// start time, untimed last; lines without points left out). poiPrefix: the photo folder of the
// pop-ups. False only when the page could not be saved, with the errno in *err when asked.
bool hxlExportMapPage(hxlDoc_C* doc, const CString& path, utList_C* lines, utList_C* pois,
                      hxlMapPageOptions_S& options, const wchar_t* poiPrefix, int* err = nullptr);
