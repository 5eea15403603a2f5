/*
 * Builds the map page in memory, in m_text, and saves it as the last step. The constructor writes
 * the head and opens the data script; markers go between beginMarkers and endMarkers, lines
 * between beginLines and endLines, and finish adds the start options, closes the document and
 * writes it. The pieces are joined in the order of the calls and nothing checks that order, so a
 * caller must keep to it. Added entries also widen m_bounds, which finish writes out.
 * hxlExportMapPage runs this sequence for two lists.
 */
#include "MapPageWriter.h"

#include "MapLanguage.h"
#include "MapPageText.h"
#include "hxlLine.h"
#include "hxlMapScript.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlWayPoint.h"

#include "utList.h"

#include <algorithm>
#include <vector>

namespace
{
const wchar_t kCrLf[] = L"\r\n";

void appendSingleQuoted(std::wstring& out, const zqString_C& text)
{
    if (text.length() == 0)
    {
        out += L"null";
        return;
    }
    out += L'\'';
    appendJsStringBody(out, text.c_str());
    out += L'\'';
}

// The text in after carries the separator or the closing brace, so the last flag of an inner
// object also ends it: funcAddPOI set and "}," give 'funcAddPOI':true}, in one call.
void appendFlag(std::wstring& out, const wchar_t* name, bool on, const wchar_t* after)
{
    out += L'\'';
    out += name;
    out += on ? L"':true" : L"':false";
    out += after;
}

// The comma is part of the output, so a number cannot be an object's last member; callers put
// another kind of member after it.
void appendNumber(std::wstring& out, const wchar_t* name, double value)
{
    out += L'\'';
    out += name;
    out += L"':";
    appendJsFixed(out, value, 6);
    out += L',';
}

void fillIconDefaults(hxlMapIconOpt_S& icon, const wchar_t* fileName, int size, int anchorX, int anchorY)
{
    if (icon.relPath.length() == 0)
        icon.relPath = L"web/js/imgctrl/images/";
    // The file name decides for size and anchor together: an icon that comes with a name keeps its
    // own numbers, even zeros, because the defaults belong to the default picture.
    if (icon.fileName.length() == 0)
    {
        icon.fileName = fileName;
        icon.width = icon.height = size;
        icon.anchorX = anchorX;
        icon.anchorY = anchorY;
    }
}

uint64_t poiTime(const hxlPOI_C* poi)
{
    uint32_t high = 0;
    uint32_t low = 0;
    if (!poi->getTimeRange(&high, &low))
        return 0;
    // The cast comes first because shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301; 0 stands for no time, which the sort by time relies on.
    return (static_cast<uint64_t>(high) << 32) | low;
}

// Copies the pointers out so they can be sorted without touching the caller's list. A null list
// gives an empty vector and null entries are dropped. The cast is unchecked, so the list must hold
// T objects, and the vector does not own them.
template <class T> std::vector<T*> itemsOf(const utList_C* list)
{
    std::vector<T*> out;
    for (utListNode_S* it = list ? list->headPosition() : nullptr; it;)
        if (auto* item = static_cast<T*>(list->getNext(it)))
            out.push_back(item);
    return out;
}
} // namespace

std::wstring hxlMapIconOpt_S::toScript() const
{
    std::wstring out = L"{'relPath':";
    appendSingleQuoted(out, relPath);
    out += L",'fileName':";
    appendSingleQuoted(out, fileName);
    out += L",'width':";
    appendJsInt(out, width);
    out += L",'height':";
    appendJsInt(out, height);
    out += L",'anchorX':";
    appendJsInt(out, anchorX);
    out += L",'anchorY':";
    appendJsInt(out, anchorY);
    out += L'}';
    return out;
}

// The options are kept by pointer and used again in finish, so they must outlive the writer.
hxlMapPageWriter_C::hxlMapPageWriter_C(hxlMapPageOptions_S* options) : m_pOptions(options)
{
    const std::wstring folder = withTrailingSlash(options->programFolder).str();
    // The folder is needed in two forms: escaped for HTML in f, for the attributes below, and raw
    // in folder, which gets script escaping where gvsProductPath is written.
    std::wstring f;
    appendHtmlEscaped(f, folder.c_str());
    m_text = L"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
             L"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
             L"<!-- saved from url=(0014)about:internet -->\n"
             L"<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:v=\"urn:schemas-microsoft-com:vml\">\r\n"
             L"<head>\r\n"
             L"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\r\n"
             L"<title></title>\r\n";
    m_text += L"<link rel=\"stylesheet\" href=\"" + f +
              L"web/js/imgctrl/lytebox.css\" type=\"text/css\" media=\"screen\" />\r\n";
    m_text += L"<link rel=\"stylesheet\" href=\"" + f + L"web/css/obgmapview.css\" type=\"text/css\"/>\r\n";
    // The regional hosts take no version in the query.
    const bool regional = options->engine == 3 || options->engine == 4;
    // Engines 3 and 4 use their own address and do not fall back to libraryUrl: when theirs is
    // empty the page gets no library tag.
    const CString& library = options->engine == 3   ? options->libraryUrlKorean
                             : options->engine == 4 ? options->libraryUrlRussian
                                                    : options->libraryUrl;
    if (!library.IsEmpty())
    {
        m_text += L"<script src=\"";
        appendHtmlEscaped(m_text, library.GetString());
        m_text += regional ? L"?file=api&amp;oe=ISO-8859-1" : L"?file=api&amp;oe=ISO-8859-1&amp;v=2.140";
        if (options->apiKey.length() > 0)
        {
            m_text += L"&amp;key=";
            appendHtmlEscaped(m_text, options->apiKey.c_str());
        }
        m_text += L"\" type=\"text/javascript\"></script>\r\n";
    }
    for (const std::wstring& script : {std::wstring(L"web/js/gmap/tlabel2.js"), std::wstring(L"web/js/imgctrl/lytebox.js"),
                                       L"web/js/gmap/stbl/" + std::wstring(mapScriptLanguageName(options->languageIndex)) + L".js",
                                       std::wstring(L"web/js/gmap/obgmapview.js")})
        // The page itself is UTF-16; without their own charset the UTF-8 scripts would be read
        // as UTF-16 too.
        m_text += L"<script type=\"text/javascript\" charset=\"utf-8\" src=\"" + f + script + L"\"></script>\r\n";
    // This script block stays open through the marker and line calls until finish closes it. The
    // // keeps the CDATA marks out of the script.
    m_text += L"<script type=\"text/javascript\">\r\n//<![CDATA[\r\n";
    m_text += L"    gvsProductPath = \"";
    appendJsStringBody(m_text, folder.c_str());
    m_text += L"\";\r\n";
    if (options->engine == 2)
        m_text += L"    gvbChinaMap = true;\r\n";
    m_text += L"    gvnPoiType = 9;\r\n    gvnLineType = 11;\r\n";
}

void hxlMapPageWriter_C::beginMarkers()
{
    m_text += L"    gvoaMarkers = [\r\n";
}

void hxlMapPageWriter_C::addMarker(double longitude, double latitude, const std::wstring& object)
{
    m_bounds.extend(longitude, latitude);
    if (m_nMarkerCount++ > 0)
        m_text += L",\r\n";
    m_text += object;
}

void hxlMapPageWriter_C::endMarkers()
{
    m_text += L"    ];\r\n";
}

void hxlMapPageWriter_C::beginLines()
{
    m_text += L"    gvoaLines = [\r\n";
}

// Leaves the object open after a comma. The caller has to add at least one more member and the
// closing brace, as addLine and addLineValues do.
void hxlMapPageWriter_C::beginLineObject(uint32_t id, const wchar_t* name, const std::wstring& points,
                                          const std::wstring& levels, const std::wstring& color, int width)
{
    if (m_nLineCount++ > 0)
        m_text += L',';
    m_text += L"{'id':";
    appendJsInt(m_text, id);
    m_text += L",'name':\"";
    appendJsStringBody(m_text, name ? name : L"");
    m_text += L"\",'num':\"";
    // Encoded polylines can contain backslashes, which would start an escape sequence in the
    // quoted text if they were not escaped.
    appendJsStringBody(m_text, points.c_str());
    m_text += L"\",'lev':\"";
    appendJsStringBody(m_text, levels.c_str());
    m_text += L"\",'color':\"";
    appendJsStringBody(m_text, color.c_str());
    m_text += L"\",'width':";
    appendJsInt(m_text, width);
    m_text += L',';
}

void hxlMapPageWriter_C::addLine(const hxlMapPageLine_S& line)
{
    m_bounds.extendBox(line.bounds);
    beginLineObject(line.id, line.name, line.points, line.levels, line.color, line.width);
    appendNumber(m_text, L"distance", line.distance);
    appendNumber(m_text, L"minLat", line.bounds.min.lat);
    appendNumber(m_text, L"minLon", line.bounds.min.lon);
    appendNumber(m_text, L"maxLat", line.bounds.max.lat);
    appendNumber(m_text, L"maxLon", line.bounds.max.lon);
    appendNumber(m_text, L"startLat", line.start.lat);
    appendNumber(m_text, L"startLon", line.start.lon);
    m_text += L"'marker':null,'startMarker':null}";
}

void hxlMapPageWriter_C::addLineValues(uint32_t id, const wchar_t* name, const std::wstring& points,
                                       const std::wstring& levels, const std::wstring& color, int width,
                                       const zqGeoBox_C& bounds)
{
    m_bounds.extendBox(bounds);
    beginLineObject(id, name, points, levels, color, width);
    appendNumber(m_text, L"minLat", bounds.min.lat);
    appendNumber(m_text, L"minLon", bounds.min.lon);
    appendNumber(m_text, L"maxLat", bounds.max.lat);
    appendNumber(m_text, L"maxLon", bounds.max.lon);
    m_text += L"'marker':null}";
}

void hxlMapPageWriter_C::beginPointList()
{
    // Point lists count with the line objects, since both are entries of gvoaLines, so the
    // separator comes out right when they are mixed.
    if (m_nLineCount++ > 0)
        m_text += L",\r\n";
    m_text += L"      [\r\n";
    m_nPointCount = 0;
}

// Takes longitude first, as the bounds do, but writes latitude first, the order GLatLng expects.
void hxlMapPageWriter_C::addPoint(double longitude, double latitude)
{
    m_bounds.extend(longitude, latitude);
    // Rows break at multiples of 100: point 0 opens the first row, points 1 to 99 follow on it,
    // and point 100 ends it with a comma and opens the second.
    if (m_nPointCount == 0)
        m_text += L"        new GLatLng(";
    else if (m_nPointCount % 100 == 0)
        m_text += L",\r\n        new GLatLng(";
    else
        m_text += L", new GLatLng(";
    appendJsFixed(m_text, latitude, 6);
    m_text += L',';
    appendJsFixed(m_text, longitude, 6);
    m_text += L')';
    ++m_nPointCount;
}

void hxlMapPageWriter_C::endPointList()
{
    m_text += L"\r\n      ]";
}

void hxlMapPageWriter_C::endLines()
{
    m_text += L"\r\n    ];\r\n";
}

void hxlMapPageWriter_C::setPair(int a, int b)
{
    if (a && b)
    {
        m_pair[0] = a;
        m_pair[1] = b;
    }
}

// Appends to m_text and fills icon defaults in the caller's options, so it is meant to run once
// per writer; a second call would add a second ending.
bool hxlMapPageWriter_C::finish(const CString& path, int* err)
{
    hxlMapPageOptions_S& o = *m_pOptions;
    if (o.balloonOnFocus == 1)
        m_text += L"    gvbBullonOnfocus = true;\r\n";
    if (o.currentPoiId > 0)
    {
        m_text += L"    gvnCurPOIID = ";
        appendJsInt(m_text, o.currentPoiId);
        m_text += L";\r\n";
    }
    m_text += L"    gvoInitOption = { 'mapType':";
    appendJsInt(m_text, o.mapType);
    m_text += L',';
    appendFlag(m_text, L"mapBigControl", o.controlFlags & 2, L",");
    appendFlag(m_text, L"mapOverview", o.controlFlags & 1, L",");
    appendFlag(m_text, L"callByReload", o.callByReload == 1, L",");
    m_text += L"'zoomLevel':";
    appendJsInt(m_text, o.zoomLevel);
    m_text += L',';
    appendNumber(m_text, L"startLat", o.startLat);
    appendNumber(m_text, L"startLon", o.startLon);
    appendNumber(m_text, L"minLat", m_bounds.min.lat);
    appendNumber(m_text, L"minLon", m_bounds.min.lon);
    appendNumber(m_text, L"maxLat", m_bounds.max.lat);
    appendNumber(m_text, L"maxLon", m_bounds.max.lon);
    if (o.toolBar)
    {
        m_text += L"'tBar': {";
        appendFlag(m_text, L"funcReload", o.funcReload == 1, L",");
        appendFlag(m_text, L"funcSlideShow", o.funcSlideShow == 1, L",");
        appendFlag(m_text, L"funcAddPOI", o.funcAddPOI == 1, L"},");
    }
    else
        m_text += L"'tBar':null,";
    m_text += L"'poiCmd': {";
    appendFlag(m_text, L"funcEdit", o.funcEdit == 1, L",");
    appendFlag(m_text, L"funcSaveAsTarget", o.funcSaveAsTarget == 1, L"},");
    appendFlag(m_text, L"sBar", o.statusBar != 0, L",");
    // These have to run before the toScript calls, which would otherwise write null names and zero
    // sizes for icons left empty.
    fillIconDefaults(o.positionIcon, L"locate.png", 32, 24, 25);
    fillIconDefaults(o.lineIcon, L"line_flag.png", 32, 12, 28);
    fillIconDefaults(o.minimapPoiIcon, L"line_start.png", 16, 8, 8);
    m_text += L"'iconPosOpt': " + o.positionIcon.toScript() + L",";
    m_text += L"'iconLineOpt': " + o.lineIcon.toScript() + L",";
    m_text += L"'iconMinimapPoiOpt': " + o.minimapPoiIcon.toScript();
    m_text += L" };\r\n";
    // mapMain runs once the page has loaded, after initLayout, which runs while the body is read.
    // The typeof test covers a page without a map library, where GUnload would not exist and
    // naming it would stop the script.
    m_text += L"    window.onload = mapMain;\r\n"
              L"    if (typeof(GMap2) != 'undefined') window.onunload = GUnload;\r\n"
              L"//]]>\r\n</script>\r\n</head>\r\n"
              L"  <body>\r\n<script type=\"text/javascript\">\r\n//<![CDATA[\r\ninitLayout();\r\n//]]>\r\n"
              L"</script>\r\n  </body>\r\n</html>";
    // Saved as UTF-16: browsers let the byte-order mark decide over the charset in the meta tag.
    return saveMapPageText(path, m_text, true, err);
}

bool hxlExportMapPage(hxlDoc_C* doc, const CString& path, utList_C* lines, utList_C* pois,
                      hxlMapPageOptions_S& options, const wchar_t* poiPrefix, int* err)
{
    (void)doc;
    hxlMapPageWriter_C writer(&options);
    const bool china = options.engine == 2;

    std::vector<hxlPOI_C*> poiItems = itemsOf<hxlPOI_C>(pois);
    // Time 0 sorts last: times 0, 20, 10 come out as 10, 20, 0. Two untimed entries compare equal
    // both ways, as a strict ordering requires, and the stable sort keeps their list order.
    std::stable_sort(poiItems.begin(), poiItems.end(), [](const hxlPOI_C* a, const hxlPOI_C* b) {
        const uint64_t ta = poiTime(a);
        const uint64_t tb = poiTime(b);
        return ta != 0 && (tb == 0 || ta < tb);
    });
    writer.beginMarkers();
    std::wstring object;
    for (hxlPOI_C* poi : poiItems)
    {
        zqGeoPoint_C pos(poi->getLongitude(), poi->getLatitude(), poi->getAltitude());
        // Shifts the position that goes into the bounds; the object text gets its own through the
        // china argument.
        if (china)
            pos = toChinaMapPosition(pos);
        object.clear();
        if (hxlPoiToJsObject(poi, object, poiPrefix, china, 0, nullptr))
            writer.addMarker(pos.lon, pos.lat, object);
    }
    writer.endMarkers();

    std::vector<hxlLine_C*> lineItems = itemsOf<hxlLine_C>(lines);
    std::stable_sort(lineItems.begin(), lineItems.end(),
                     [](hxlLine_C* a, hxlLine_C* b) { return compareLinesByTime(a, b) < 0; });
    writer.beginLines();
    for (hxlLine_C* line : lineItems)
    {
        hxlWayPoint_C* first = line->getFirstWayPoint();
        if (!first)
            continue;
        hxlMapPageLine_S entry;
        if (!hxlEncodePolyline(line, entry.points, entry.levels, china))
            continue;
        entry.id = line->getId();
        entry.name = line->getName();
        entry.color = hxlLineColorText(line);
        const hxlStyle_C* style = line->getStyle();
        entry.width = style ? style->m_nWidth : 0;
        entry.distance = line->getLength();
        line->getBounds(entry.bounds);
        entry.start = china ? toChinaMapPosition(first->getPosition()) : first->getPosition();
        writer.addLine(entry);
    }
    writer.endLines();
    return writer.finish(path, err);
}
