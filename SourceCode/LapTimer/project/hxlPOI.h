#pragma once
// A point of interest: pixel position on its map and geographic position.

#include "hxlObject.h"

class hxlDoc_C;
class hxlMap_C;
class hxlType_C;
class utList_C;
class zqGeoPoint_C;
class zqIntPoint_C;

class hxlPOI_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    double getLongitude() const { return m_dLongitude; }
    double getLatitude() const { return m_dLatitude; }
    double getAltitude() const { return m_dAltitude; }
    hxlType_C* getType() const;
    // Saves unless longitude, latitude and altitude are all unchanged.
    void setPosition(const zqGeoPoint_C& position);
    // Appends the live via points (id order) that refer to this point; their count.
    int listReferringViaPoints(utList_C& list) const;
    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setTypeId(uint32_t id, bool save) { setMember(m_nTypeId, id, save); }
    void setMapId(uint32_t id, bool save) { setMember(m_nMapId, id, save); }
    void setPixel(int32_t x, int32_t y, bool save)
    {
        saveIfChanged(setMember(m_nPosX, x, false) | setMember(m_nPosY, y, false), save);
    }

    const wchar_t* m_pName;
    uint32_t m_nTypeId;
    uint32_t m_nMapId;
    int32_t m_nPosX;
    int32_t m_nPosY;
    double m_dLongitude;
    double m_dLatitude;
    double m_dAltitude;
};

// Null without an open document, a name or a type, or when the row cannot be written.
hxlPOI_C* hxlCreatePOI(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, const zqIntPoint_C& pixel,
                       const zqGeoPoint_C& position, hxlMap_C* map, bool userFlag);
// Deletes the point with the via points that refer to it (on any line), its style link (its own
// style too), values, name and file tags and properties. False when it is already deleted or
// its database is not open.
bool hxlDeleteObject(hxlPOI_C* poi);
