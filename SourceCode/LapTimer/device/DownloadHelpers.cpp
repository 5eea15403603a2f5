#include "DownloadHelpers.h"

#include "Platform/Utf.h"
#include "hxlDb.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlTimeProps.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
struct Rgba_S
{
    int r, g, b, a;
};
const Rgba_S kTrackPalette[10] = {
    {85, 0, 255, 255},   {255, 0, 127, 255}, {85, 85, 0, 255},   {170, 85, 255, 255}, {0, 170, 127, 255},
    {170, 170, 0, 255},  {85, 255, 255, 255}, {255, 255, 127, 255}, {85, 0, 0, 255},   {0, 85, 127, 255},
};

// The time as the object's integer properties "t1" (high) and "t2" (low).
bool setObjectTime(hxlObject_C* object, const LogTimePair_S& time)
{
    return hxlStoreTimeProps(object, time.high, time.low);
}
} // namespace

void logTrackColor(int n, int& red, int& green, int& blue, int& alpha)
{
    const Rgba_S& c = kTrackPalette[((n % 10) + 10) % 10];
    red = c.r;
    green = c.g;
    blue = c.b;
    alpha = c.a;
}

hxlLine_C* addLogTrackToProject(hxlDoc_C* doc, hxlType_C* lineType, const wchar_t* name, const LogTimePair_S& time,
                                int* colorCounter)
{
    if (!doc || !lineType || !name || !colorCounter)
        return nullptr;
    hxlLine_C* line = hxlCreateLine(doc, name, lineType, nullptr, nullptr);
    if (!line)
        return nullptr;
    if (hxlStyle_C* style = hxlGetOwnStyle(doc, line))
    {
        int r, g, b, a;
        logTrackColor(*colorCounter, r, g, b, a);
        style->setFillColor(r, g, b, a);
        style->setSize(5, style->m_nHeight, true);
    }
    line->setTimeRange(time.high, time.low);
    ++*colorCounter;
    return line;
}

hxlWayPoint_C* addLogPointToProject(hxlDoc_C* doc, hxlLine_C* line, const zqGeoPoint_C& position,
                                    const LogTimePair_S& time, double speed, double v1, double v2, double v3,
                                    double v4, int order, int gx, int gy, int gz)
{
    if (!doc || !line)
        return nullptr;
    hxlWayPointValues_S values;
    values.temperature = v1;
    values.pressure = v2;
    values.heartRate = v3;
    values.rpm = v4;
    return hxlInsertWayPointWithGps(doc, line, zqIntPoint_C(), position, nullptr, nullptr, false, order, 0, values,
                                    time.high, time.low, speed, gx / 256.0, gy / 256.0, gz / 256.0);
}

hxlPOI_C* addLogMarkToProject(hxlDoc_C* doc, const wchar_t* name, hxlWayPoint_C* wayPoint,
                              const zqGeoPoint_C& position, const LogTimePair_S* time)
{
    if (!doc || !name)
        return nullptr;
    hxlType_C* type = getHxlLib().findOrCreateType(hxlLib_C::kindPOI, L"Place Mark");
    if (!type)
        return nullptr;
    hxlPOI_C* poi = hxlCreatePOI(doc, name, type, zqIntPoint_C(), position, nullptr, false);
    if (!poi)
        return nullptr;
    if (wayPoint)
        if (hxlLine_C* line = wayPoint->getLine())
            hxlInsertViaPoint(doc, line, nullptr, poi, wayPoint, nullptr, 0);
    if (hxlStyle_C* style = hxlGetOwnStyle(doc, poi))
        style->setIconName(L"push_to_log.png");
    if (time)
        setObjectTime(poi, *time);
    return poi;
}

void deleteLinesOfList(utList_C& lines)
{
    while (lines.headPosition())
        if (auto* line = static_cast<hxlLine_C*>(lines.popFront()); line && !line->isDeleted())
            line->remove(1);
}

void deletePoisOfList(utList_C& pois)
{
    while (pois.headPosition())
        if (auto* poi = static_cast<hxlPOI_C*>(pois.popFront()); poi && !poi->isDeleted())
            hxlDeleteObject(poi);
}
