#pragma once
// A way point of a line. A line's way points form a chain through their next ids, from the
// line's first to its last way point. The detail level and the chunk are not stored: they are
// worked out when the document opens and kept up to date by the operations below.

#include "hxlObject.h"

class hxlBounds_C;
class hxlDoc_C;
class hxlGpsLog_C;
class hxlLine_C;
class hxlMap_C;
class hxlViaPoint_C;
class zqGeoPoint_C;
class zqIntPoint_C;

class hxlWayPoint_C : public hxlObject_C
{
public:
    double getLongitude() const { return m_dLongitude; }
    double getLatitude() const { return m_dLatitude; }
    double getAltitude() const { return m_dAltitude; }
    int getLevel() const { return static_cast<int>(m_dLevel); }
    void setLevel(int level) { m_dLevel = level; }
    // Shown in a listing at the level (0..17): its own level is not -1 and not above it.
    bool isShownAt(int level) const
    {
        const int own = getLevel();
        return own != -1 && own <= level;
    }

    hxlLine_C* getLine() const;
    hxlGpsLog_C* getGpsLogRecord() const;
    // The next way point on the chain, null after the last.
    hxlWayPoint_C* nextPoint() const;
    // At a level outside 0..17 (-1 among them) the next or previous point; otherwise the next or
    // previous one shown at that level. getPrev falls back to the line's first way point when no
    // point before this one is shown, and is null for the first way point itself.
    hxlWayPoint_C* getNext(int level) const;
    hxlWayPoint_C* getPrev(int level) const;
    zqGeoPoint_C getPosition() const;
    // False when the point has no GPS record.
    bool getGpsLog(uint32_t* timeHigh, uint32_t* timeLow, double* speed) const;
    // True when any of the three is not 0; false, with nothing written, without a GPS record.
    bool getGSensor(double* x, double* y, double* z) const;
    double getHeartRate() const { return m_dBPM; }
    // The negated stored order when that is negative (less 0x10000 from 0x10000 on), else 0.
    int getFixValue() const;
    // The first via point (id order) of the point's line that refers to it; null when none.
    hxlViaPoint_C* getFirstViaPoint() const;
    // Longitude and latitude taken as plane axes in degrees, no scaling.
    double squaredDistance(const hxlWayPoint_C& other) const;
    // To the segment a-b whose squared length is given.
    double distanceToSegment(const hxlWayPoint_C& a, const hxlWayPoint_C& b, double squaredLength) const;

    void setParentId(uint32_t id, bool save) { setMember(m_nParentId, id, save); }
    void setNextId(uint32_t id, bool save) { setMember(m_nNextId, id, save); }
    void setGpsLogId(uint32_t id, bool save) { setMember(m_nGpsLogId, id, save); }
    void setMapId(uint32_t id, bool save) { setMember(m_nMapId, id, save); }
    void setPixel(int32_t x, int32_t y, bool save)
    {
        saveIfChanged(setMember(m_nPosX, x, false) | setMember(m_nPosY, y, false), save);
    }
    // The stored position only; hxlMoveWayPoint keeps the line's chunks up to date as well.
    bool setGeo(double lon, double lat, double alt, bool save)
    {
        return saveIfChanged(setMember(m_dLongitude, lon, false) | setMember(m_dLatitude, lat, false) |
                                 setMember(m_dAltitude, alt, false),
                             save);
    }
    void setOrder(int32_t order, bool save) { setMember(m_nOrder, order, save); }
    void setTemperature(double v, bool save) { setMember(m_dTemperature, v, save); }
    void setMBar(double v, bool save) { setMember(m_dMBar, v, save); }
    void setBPM(double v, bool save) { setMember(m_dBPM, v, save); }
    void setRPM(double v, bool save) { setMember(m_dRPM, v, save); }
    void setMBarAlti(double v, bool save) { setMember(m_dMBarAlti, v, save); }
    void setRPMSpeed(double v, bool save) { setMember(m_dRPMSpeed, v, save); }

    uint32_t m_nParentId;
    uint32_t m_nNextId;
    uint32_t m_nGpsLogId;
    uint32_t m_nMapId;
    int32_t m_nPosX;
    int32_t m_nPosY;
    double m_dLongitude;
    double m_dLatitude;
    double m_dAltitude;
    int32_t m_nOrder;
    double m_dTemperature;
    double m_dMBar;
    double m_dBPM;
    double m_dRPM;
    double m_dMBarAlti;
    double m_dRPMSpeed;
    // Not stored. While the levels are computed this holds the point's deviation.
    double m_dLevel;
    hxlBounds_C* m_pChunk;
};

// The sensor values a new way point carries.
struct hxlWayPointValues_S
{
    double temperature = 0;
    double pressure = 0;
    double heartRate = 0;
    double rpm = 0;
    double baroAltitude = 0;
    double rpmSpeed = 0;
};

// A new way point of the line behind `after`, or behind the line's last way point when none is
// given. A map or a valid position is needed; without a map the point goes on the GLOBAL map.
// The stored order is the given one, plus 0x10000 when orderFlag is 1. Null when nothing was
// created.
hxlWayPoint_C* hxlInsertWayPoint(hxlDoc_C* doc, hxlLine_C* line, const zqIntPoint_C& pixel,
                                 const zqGeoPoint_C& position, hxlMap_C* map, hxlWayPoint_C* after,
                                 double temperature, double pressure, double heartRate, double rpm,
                                 int32_t order, int orderFlag, double baroAltitude, double rpmSpeed);
// In front of the line's first way point; the order is stored negated, with 0x10000 added to
// its magnitude when orderFlag is 1.
hxlWayPoint_C* hxlPrependWayPoint(hxlDoc_C* doc, hxlLine_C* line, const zqIntPoint_C& pixel,
                                  const zqGeoPoint_C& position, hxlMap_C* map, int32_t order, int orderFlag,
                                  const hxlWayPointValues_S& values);
// Insert (after null: behind the last point) or prepend together with a new GPS record; a point
// whose GPS record cannot be written is removed again.
hxlWayPoint_C* hxlInsertWayPointWithGps(hxlDoc_C* doc, hxlLine_C* line, const zqIntPoint_C& pixel,
                                        const zqGeoPoint_C& position, hxlMap_C* map, hxlWayPoint_C* after,
                                        bool prepend, int32_t order, int orderFlag,
                                        const hxlWayPointValues_S& values, uint32_t timeHigh,
                                        uint32_t timeLow, double speed, double gx, double gy, double gz);
// Takes the point off its line (neighbours' links, the line's first and last ids, the chunks),
// deletes its GPS record and then the point itself.
bool hxlRemoveWayPoint(hxlWayPoint_C* point);
// Moves the point on the chain behind another way point of the same line.
bool hxlMoveWayPointBehind(hxlWayPoint_C* point, hxlWayPoint_C* after);
// A new position; the line's length and bounds follow.
bool hxlMoveWayPoint(hxlWayPoint_C* point, const zqGeoPoint_C& position);
