#pragma once
// A point of interest: pixel position on its map and geographic position.

#include "hxlObject.h"

class hxlDoc_C;
class hxlMap_C;
class hxlStyle_C;
class hxlType_C;
class utList_C;
class zqGeoPoint_C;
class zqIntPoint_C;
class zqString_C;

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
    hxlStyle_C* getStyle() const;
    // The point's time, the two words of a file time in the integer properties "t1" (high) and
    // "t2" (low); false when either is missing.
    bool getTimeRange(uint32_t* high, uint32_t* low) const;
    bool setTime(uint32_t high, uint32_t low);
    // The live file records (table FileD) tagged to the point by a file tag (start: the file,
    // end: the point), of one kind (5 photo, 7 media; 0 all), in tag order; their count.
    int getAttachedFiles(utList_C& list, int kind) const;
    // Appends the pop-up HTML: the time as "y/m/d h:m:s <br />" when the point has one, then, with
    // a photo prefix, each attached photo the filter holds (all without a filter) as an image
    // "<prefix>/p<file id>.jpg" followed by its caption (the file's description), HTML-escaped.
    void buildInfoHtml(const wchar_t* photoPrefix, zqString_C& out, const utList_C* filter) const;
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
