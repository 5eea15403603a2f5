/*
 * Turns lines and points of interest into script text for map pages, appending to a string the
 * caller owns. The builders fetch data from the project objects, pass positions through the
 * optional China shift and hand texts and numbers to a few small escaping and formatting helpers.
 * Two walks feed the line output: one keeps the ends and the points with a detail level, the other
 * takes the points unfiltered for the replay. The builders of whole objects settle their failure
 * cases before the first append, so a false result leaves the caller's text as it was.
 */
#include "hxlMapScript.h"

#include "ProjLineWalk.h"
#include "hxlFile.h"
#include "hxlFileTime.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"

#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoPoint.h"
#include "zqString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kReplaySteps = 99; // 98 inner points between the first and the last

struct LatLon_S
{
    double lat;
    double lon;
};

LatLon_S mapPosition(const hxlWayPoint_C* p, bool chinaMap)
{
    if (!chinaMap)
        return {p->getLatitude(), p->getLongitude()};
    const zqGeoPoint_C moved = toChinaMapPosition(p->getPosition());
    return {moved.lat, moved.lon};
}

// The points every map page form shows: the first, the last and those with a detail level.
template <class Fn> bool forEachMapPoint(const hxlLine_C* line, Fn&& fn)
{
    const hxlWayPoint_C* first = line ? line->getFirstWayPoint() : nullptr;
    const hxlWayPoint_C* last = line ? line->getLastWayPoint() : nullptr;
    if (!first || !last)
        return false;
    // An end point passes even with level -1, so the drawn line keeps its full reach.
    forEachLinePoint(line, [&](const hxlWayPoint_C* p) {
        if (p == first || p == last || p->getLevel() >= 0)
            fn(p);
    });
    return true;
}

// Writes one number of the polyline encoding. The value is shifted left one bit and inverted when
// negative, which puts the sign in bit 0 and keeps small negatives short: -1 becomes 1, and 1
// becomes 2. Groups of five bits then go out lowest first, with 0x20 marking that more follow and
// 63 added to make them printable. 100000 becomes 200000, which splits into the groups 0, 10, 3
// and 6 and is written as _ibE.
void appendSigned(std::wstring& out, long long value)
{
    unsigned long long v = value < 0 ? ~(static_cast<unsigned long long>(value) << 1)
                                     : static_cast<unsigned long long>(value) << 1;
    while (v >= 0x20)
    {
        out += static_cast<wchar_t>((0x20 | (v & 0x1f)) + 63);
        v >>= 5;
    }
    out += static_cast<wchar_t>(v + 63);
}

// The same groups without the sign step. Levels of 0..17 lie below 0x20, so each takes exactly one
// character, from ? for 0 to P for 17.
void appendUnsigned(std::wstring& out, unsigned v)
{
    while (v >= 0x20)
    {
        out += static_cast<wchar_t>((0x20 | (v & 0x1f)) + 63);
        v >>= 5;
    }
    out += static_cast<wchar_t>(v + 63);
}

void appendPair(std::wstring& out, LatLon_S p)
{
    out += L'[';
    appendJsFixed(out, p.lat, 6);
    out += L',';
    appendJsFixed(out, p.lon, 6);
    out += L']';
}

void appendQuoted(std::wstring& out, const wchar_t* text)
{
    out += L'"';
    appendJsStringBody(out, text);
    out += L'"';
}

void appendMember(std::wstring& out, const wchar_t* name, double value)
{
    out += L'\'';
    out += name;
    out += L"':";
    appendJsFixed(out, value, 6);
    out += L',';
}

bool gpsTime(const hxlWayPoint_C* p, uint64_t& time)
{
    uint32_t high = 0;
    uint32_t low = 0;
    double speed = 0;
    if (!p->getGpsLog(&high, &low, &speed))
        return false;
    time = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool listHolds(const utList_C& list, const void* item)
{
    for (utListNode_S* it = list.headPosition(); it;)
        if (list.getNext(it) == item)
            return true;
    return false;
}

LatLon_S lerp(LatLon_S a, LatLon_S b, double f)
{
    return {a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f};
}
} // namespace

zqGeoPoint_C toChinaMapPosition(const zqGeoPoint_C& point)
{
    return point;
}

bool isMapPagePosition(double latitude, double longitude)
{
    // Only both at zero are refused; a point on the equator at longitude 10 passes. NaN fails the
    // range comparisons below and is refused too.
    if (latitude == 0 && longitude == 0)
        return false;
    return latitude >= -90 && latitude <= 89 && longitude >= -180 && longitude <= 180;
}

void appendJsStringBody(std::wstring& out, const wchar_t* text)
{
    static const wchar_t kHex[] = L"0123456789abcdef";
    if (!text)
        return;
    for (const wchar_t* p = text; *p; ++p)
    {
        const wchar_t c = *p;
        switch (c)
        {
        case L'\\':
            out += L"\\\\";
            break;
        case L'"':
            out += L"\\\"";
            break;
        case L'\'':
            out += L"\\'";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'<':
            // "</script>" or "<!--" inside a string must not end or hide the block around it.
            out += L"\\x3c";
            break;
        default:
            if (c < 0x20 || c == 0x2028 || c == 0x2029)
            {
                out += L"\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += kHex[(static_cast<unsigned>(c) >> shift) & 0xF];
            }
            else
                out += c;
        }
    }
}

void appendJsFixed(std::wstring& out, double value, int decimals)
{
    // The longest finite double has 309 digits before the point, so with sign, point and six
    // decimals it needs 317 characters. to_chars adds no terminator, hence the loop up to
    // result.ptr.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    for (const char* p = buffer; p < result.ptr; ++p)
        out += static_cast<wchar_t>(*p);
}

void appendJsInt(std::wstring& out, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (const char* p = buffer; p < result.ptr; ++p)
        out += static_cast<wchar_t>(*p);
}

std::wstring hxlLineColorText(const hxlLine_C* line)
{
    const hxlStyle_C* style = line ? line->getStyle() : nullptr;
    if (!style)
        return L"null";
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
    style->getFillColor(&r, &g, &b, &a);
    wchar_t color[8];
    swprintf(color, 8, L"#%02x%02x%02x", r & 0xff, g & 0xff, b & 0xff);
    return color;
}

bool hxlEncodePolyline(const hxlLine_C* line, std::wstring& points, std::wstring& levels, bool chinaMap)
{
    long long prevLat = 0;
    long long prevLon = 0;
    return forEachMapPoint(line, [&](const hxlWayPoint_C* p) {
        const LatLon_S pos = mapPosition(p, chinaMap);
        // Each absolute position is floored before the difference is taken, so rounding does not
        // add up along the line. The first point is a difference from 0, that is, its full
        // position.
        const auto lat = static_cast<long long>(std::floor(pos.lat * 100000));
        const auto lon = static_cast<long long>(std::floor(pos.lon * 100000));
        appendSigned(points, lat - prevLat);
        appendSigned(points, lon - prevLon);
        prevLat = lat;
        prevLon = lon;
        // Low levels get high numbers: level 0 gives 17 and level 17 gives 0. An end point with
        // level -1 is clamped to 0 and also gives 17.
        appendUnsigned(levels, static_cast<unsigned>(17 - std::clamp(p->getLevel(), 0, 17)));
    });
}

// The brackets are written even when the result is false, leaving [] in the text. info must arrive
// fresh: count doubles as the comma test, and the starting limits of 1000 and -1000 let the first
// accepted point set all four.
bool hxlBuildPathArray(const hxlLine_C* line, std::wstring& out, hxlPathArray_S& info, bool chinaMap)
{
    out += L'[';
    const bool ok = forEachMapPoint(line, [&](const hxlWayPoint_C* p) {
        const LatLon_S pos = mapPosition(p, chinaMap);
        if (!isMapPagePosition(pos.lat, pos.lon))
            return;
        if (info.count++ > 0)
            out += L',';
        appendPair(out, pos);
        info.maxLat = std::max(info.maxLat, pos.lat);
        info.maxLon = std::max(info.maxLon, pos.lon);
        info.minLat = std::min(info.minLat, pos.lat);
        info.minLon = std::min(info.minLon, pos.lon);
    });
    out += L']';
    return ok;
}

bool hxlWriteReplayPoints(const hxlLine_C* line, std::wstring& out, bool chinaMap)
{
    std::vector<LatLon_S> pos;
    std::vector<uint64_t> times;
    bool timed = true;
    forEachLinePoint(line, [&](const hxlWayPoint_C* p) {
        pos.push_back(mapPosition(p, chinaMap));
        uint64_t t = 0;
        // One point without a GPS time, or with one earlier than its predecessor, switches the
        // whole line to equal steps by point count. While timed holds, times and pos have the same
        // length, so one index serves both.
        timed = timed && gpsTime(p, t) && (times.empty() || t >= times.back());
        if (timed)
            times.push_back(t);
    });
    if (pos.size() < 2)
        return false;
    // Equal first and last times leave no span to step through, so stepping by count takes over
    // here too.
    timed = timed && times.back() > times.front();

    bool any = false;
    // The comma depends on what was written, not on what was tried, so a left-out first point
    // leaves no leading comma.
    const auto add = [&](LatLon_S p) {
        if (!isMapPagePosition(p.lat, p.lon))
            return;
        if (any)
            out += L',';
        appendPair(out, p);
        any = true;
    };
    add(pos.front());
    size_t seg = 0;
    for (int k = 1; k < kReplaySteps; ++k)
    {
        if (timed)
        {
            const double t = static_cast<double>(times.front()) +
                             static_cast<double>(times.back() - times.front()) * k / kReplaySteps;
            // t grows with k, so seg only moves forward, and stopping at the last segment keeps
            // seg + 1 valid. With times 0, 10 and 30, k = 66 gives t = 20, seg 1 and f = 10 / 20 =
            // 0.5.
            while (seg + 2 < times.size() && static_cast<double>(times[seg + 1]) < t)
                ++seg;
            const double span = static_cast<double>(times[seg + 1] - times[seg]);
            const double f = span > 0 ? (t - static_cast<double>(times[seg])) / span : 0;
            add(lerp(pos[seg], pos[seg + 1], std::clamp(f, 0.0, 1.0)));
        }
        else
        {
            // With 5 points, k = 50 gives 4 * 50 / 99 = 2.02: segment 2, about 2 percent along it.
            const double at = static_cast<double>(pos.size() - 1) * k / kReplaySteps;
            const auto i = std::min(static_cast<size_t>(at), pos.size() - 2);
            add(lerp(pos[i], pos[i + 1], at - static_cast<double>(i)));
        }
    }
    add(pos.back());
    return true;
}

bool hxlLineToJsObject(hxlLine_C* line, std::wstring& out, bool chinaMap, bool withReplay)
{
    // Encoded into local texts first: failure must leave out untouched, and success proves that
    // both end points exist, which the start and end positions below rely on.
    std::wstring num;
    std::wstring lev;
    if (!hxlEncodePolyline(line, num, lev, chinaMap))
        return false;
    out += L"{'id':";
    appendJsInt(out, line->getId());
    out += L",'name':";
    appendQuoted(out, line->getName());
    out += L",'num':";
    appendQuoted(out, num.c_str());
    out += L",'lev':";
    appendQuoted(out, lev.c_str());
    out += L",'color':";
    out += L'"';
    out += hxlLineColorText(line);
    out += L'"';
    const hxlStyle_C* style = line->getStyle();
    out += L",'width':";
    appendJsInt(out, style ? style->m_nWidth : 0);
    out += L',';
    appendMember(out, L"distance", line->getLength());
    zqGeoBox_C box;
    line->getBounds(box);
    appendMember(out, L"minLat", box.min.lat);
    appendMember(out, L"minLon", box.min.lon);
    appendMember(out, L"maxLat", box.max.lat);
    appendMember(out, L"maxLon", box.max.lon);
    const LatLon_S start = mapPosition(line->getFirstWayPoint(), chinaMap);
    const LatLon_S end = mapPosition(line->getLastWayPoint(), chinaMap);
    appendMember(out, L"startLat", start.lat);
    appendMember(out, L"startLon", start.lon);
    appendMember(out, L"endLat", end.lat);
    appendMember(out, L"endLon", end.lon);
    if (withReplay)
    {
        out += L"'playPoints': [";
        hxlWriteReplayPoints(line, out, chinaMap);
        out += L"],";
    }
    out += L"'marker':null,'startMarker':null}";
    return true;
}

bool hxlPoiToJsObject(const hxlPOI_C* poi, std::wstring& out, const wchar_t* folder, bool chinaMap, int mode,
                      const utList_C* photoFilter)
{
    (void)mode;
    if (!poi)
        return false;
    zqGeoPoint_C pos(poi->getLongitude(), poi->getLatitude(), poi->getAltitude());
    if (chinaMap)
        pos = toChinaMapPosition(pos);
    if (!isMapPagePosition(pos.lat, pos.lon))
        return false;
    // An empty folder counts as none: photos stays an empty array and the memo is built with a
    // null folder.
    const bool hasFolder = folder && *folder;

    out += L"{'id':";
    appendJsInt(out, poi->getId());
    out += L",'lat':";
    appendJsFixed(out, pos.lat, 6);
    out += L",'lon':";
    appendJsFixed(out, pos.lon, 6);
    out += L",'name':";
    appendQuoted(out, poi->getName());
    out += L",'UTC':";
    uint32_t high = 0;
    uint32_t low = 0;
    int64_t seconds = 0;
    hxlFileTime_S time{};
    // The comma expression copies the two words only after getTimeRange succeeded, then converts
    // them; if either step fails, null is written.
    if (poi->getTimeRange(&high, &low) && (time.high = high, time.low = low, time.toUnixTime(&seconds, nullptr)))
        appendJsInt(out, seconds);
    else
        out += L"null";
    out += L",'memo':";
    zqString_C memo;
    poi->buildInfoHtml(hasFolder ? folder : nullptr, memo, photoFilter);
    appendQuoted(out, memo.c_str());
    out += L",'isdest':false,'icon':";
    const hxlStyle_C* style = poi->getStyle();
    if (style && style->m_pIconName && *style->m_pIconName)
        appendQuoted(out, style->m_pIconName);
    else
        out += L"null";
    out += L",'lineid':";
    utList_C vias;
    uint32_t lineId = 0;
    // Only the first via point in the list counts, even when several refer to this point.
    if (poi->listReferringViaPoints(vias) > 0)
    {
        utListNode_S* head = vias.headPosition();
        lineId = static_cast<hxlViaPoint_C*>(vias.getNext(head))->m_nParentId;
    }
    appendJsInt(out, lineId);
    out += L",'marker':null,'photos':[";
    if (hasFolder)
    {
        utList_C files;
        poi->getAttachedFiles(files, 5);
        bool first = true;
        for (utListNode_S* it = files.headPosition(); it;)
        {
            auto* file = static_cast<hxlFile_C*>(files.getNext(it));
            if (photoFilter && !listHolds(*photoFilter, file))
                continue;
            if (!first)
                out += L',';
            first = false;
            // File 12 in folder img gives img/p12.jpg and img/t12.jpg.
            const std::wstring id = std::to_wstring(file->getId());
            out += L"{'id':" + id + L",'src':";
            appendQuoted(out, (std::wstring(folder) + L"/p" + id + L".jpg").c_str());
            out += L",'thumb':";
            appendQuoted(out, (std::wstring(folder) + L"/t" + id + L".jpg").c_str());
            out += L",'caption':";
            appendQuoted(out, file->getCaption());
            out += L'}';
        }
    }
    out += L"],'videos':[";
    // Listed whether or not a folder is given, and not narrowed by photoFilter.
    utList_C media;
    poi->getAttachedFiles(media, 7);
    bool first = true;
    for (utListNode_S* it = media.headPosition(); it;)
    {
        auto* file = static_cast<hxlFile_C*>(media.getNext(it));
        if (!first)
            out += L',';
        first = false;
        appendQuoted(out, file->getName());
    }
    out += L"]}";
    return true;
}
