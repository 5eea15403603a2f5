#pragma once
// A line (a recorded track, a route or a group of lines) with its chain of way points. Beside
// the stored record each line has a node in its document's bounds tree whose children, the
// chunks, cache the line's box, pixel rectangle and length, so bounds, lengths and distances do
// not walk every point.

#include "hxlObject.h"

class hxlBounds_C;
class hxlDoc_C;
class hxlMap_C;
class hxlStyle_C;
class hxlType_C;
class hxlWayPoint_C;
class utList_C;
class zqGeoBox_C;

class hxlLine_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    void setName(const wchar_t* name) { setPooledText(m_pName, name, true); }
    hxlType_C* getType() const;
    // The style the line is linked to; null when none.
    hxlStyle_C* getStyle() const;

    hxlWayPoint_C* getFirstWayPoint() const;
    hxlWayPoint_C* getLastWayPoint() const;
    // The first point, every following point shown at the level, and the last point. With
    // sameMap only points on the line's map; a last point on another map ends the walk untaken.
    int getWayPoints(utList_C& list, bool sameMap, int level) const;
    // Recomputes stale chunk boxes first; false when the box has no area or there is no node.
    bool getBounds(zqGeoBox_C& box);
    // Kilometres: the sum of the chunks' lengths.
    double getLength() const;
    // Kilometres along the line from its first point to the given one; 0 for a point of another
    // line or without a chunk.
    double getDistanceTo(const hxlWayPoint_C* point) const;
    // The line's start time, the two words of a file time kept in the integer properties "t1"
    // (high) and "t2" (low). False when either is missing. When the first way point has a GPS
    // record its time wins and is written back to the properties.
    bool getTimeRange(uint32_t* t1, uint32_t* t2);
    // Stores "t1" and "t2" as getTimeRange reads them, creating the properties when missing.
    bool setTimeRange(uint32_t t1, uint32_t t2);
    // The GPS time of the last way point; false without a last point or its GPS record.
    bool getEndGpsTimes(uint32_t* high, uint32_t* low) const;

    // Douglas-Peucker over longitude and latitude: every way point gets the detail level from
    // which on it is shown (0..17, or -1 for the full listing only). thresholdKind 1 and 2 take
    // coarser level thresholds; the first call of the run fixes them for every later one.
    void computeDetailLevels(int thresholdKind);
    // Chunks of the chain, once per line when the document opens.
    void buildChunks();
    // Keeps the chunks up to date after `point` was linked into the chain behind prev (null:
    // in front of the first point).
    void addPointToChunks(hxlWayPoint_C* point, hxlWayPoint_C* prev);
    // Takes the point out of the chunks once it has left the chain; prev and next were its
    // neighbours (null at the ends) and now lead to each other.
    void removePointFromChunks(hxlWayPoint_C* point, hxlWayPoint_C* prev, hxlWayPoint_C* next);
    // After a point's position changed: its chunks are measured again.
    void pointMoved(hxlWayPoint_C* point);
    // Deletes the line with its sub-lines, via points (with flag 1 also the points of interest
    // they refer to, see hxlDeleteObject), way points with their GPS records, style link (its own
    // style too), values, tags and properties, and takes its node out of the bounds tree. Layers
    // that map lines to objects of their own forget the line themselves. False when the line is
    // already deleted or its database is not open.
    bool remove(int flag);
    hxlBounds_C* getBoundsNode() const { return m_pBounds; }
    void setBoundsNode(hxlBounds_C* node) { m_pBounds = node; }

    void setTypeId(uint32_t id, bool save) { setMember(m_nTypeId, id, save); }
    void setGroup(uint8_t flag, bool save) { setMember(m_nIsGroup, flag, save); }
    void setParentId(uint32_t id, bool save) { setMember(m_nParentId, id, save); }
    void setViaPointId(uint32_t id, bool save) { setMember(m_nVPId, id, save); }
    void setStartId(uint32_t id, bool save) { setMember(m_nStartId, id, save); }
    void setEndId(uint32_t id, bool save) { setMember(m_nEndId, id, save); }
    void setFirstWayPointId(uint32_t id, bool save) { setMember(m_n1stWPId, id, save); }
    void setLastWayPointId(uint32_t id, bool save) { setMember(m_nLstWPId, id, save); }
    void setMapId(uint32_t id, bool save) { setMember(m_nMapId, id, save); }

    const wchar_t* m_pName;
    uint32_t m_nTypeId;
    uint8_t m_nIsGroup;
    uint32_t m_nParentId;
    uint32_t m_nVPId;
    uint32_t m_nStartId;
    uint32_t m_nEndId;
    uint32_t m_n1stWPId;
    uint32_t m_nLstWPId;
    uint32_t m_nMapId;
    // Not stored.
    hxlBounds_C* m_pBounds;

private:
    hxlBounds_C* newChunk(hxlWayPoint_C* first, hxlBounds_C* after);
    void splitChunk(hxlBounds_C* chunk);
    // The longest chain a line of this database can have; walks stop there on a damaged file.
    uint32_t chainLimit() const;
};

// A new line of the document, on its GLOBAL map when no map is given; null without an open
// document or a type.
hxlLine_C* hxlCreateLine(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, hxlMap_C* map,
                         hxlLine_C* parent);
// Order of lines by time: a line without a time range after one with a range; else by start
// time, then by end time (the last way point's GPS time; none counts as 0), both unsigned.
// Negative, 0 or positive.
int compareLinesByTime(hxlLine_C* a, hxlLine_C* b);
// Sorts the list in place in that order (stable).
void hxlSortLinesByTime(utList_C& list);
// The level thresholds T[0..17] in degrees, fixed by the first computation of the run.
const double* hxlLevelThresholds();
