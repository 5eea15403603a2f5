#pragma once
// A calibration point of a map: a pixel of the map image and its geographic position.

#include "hxlObject.h"

class hxlDoc_C;
class hxlMap_C;
class zqGeoPoint_C;
class zqIntPoint_C;

class hxlControlPoint_C : public hxlObject_C
{
public:
    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setParentId(uint32_t id, bool save) { setMember(m_nParentId, id, save); }
    void setPixel(int32_t x, int32_t y, bool save)
    {
        saveIfChanged(setMember(m_nPosX, x, false) | setMember(m_nPosY, y, false), save);
    }
    void setPosition(double lon, double lat, bool save)
    {
        saveIfChanged(setMember(m_dLongitude, lon, false) | setMember(m_dLatitude, lat, false), save);
    }

    const wchar_t* m_pName;
    uint32_t m_nParentId;
    int32_t m_nPosX;
    int32_t m_nPosY;
    double m_dLongitude;
    double m_dLatitude;
};

// A new calibration point of the map: the pixel of the map image and its position. Null without
// a document with an open database, or when the row cannot be written.
hxlControlPoint_C* hxlCreateControlPoint(hxlDoc_C* doc, const wchar_t* name, hxlMap_C* map,
                                         const zqIntPoint_C& pixel, const zqGeoPoint_C& position);
