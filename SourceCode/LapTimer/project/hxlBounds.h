#pragma once
// A node of a document's bounds tree. The root and one node per line are containers (their
// children are nodes); a line's children are its chunks, runs of at most 512 consecutive way
// points with their box, pixel rectangle and length cached. A chunk after another begins with
// that chunk's last point, so every segment of the line lies in exactly one chunk; the shared
// point's own chunk pointer names the later chunk. Nodes come zero-filled from the document's
// pool and stay there until the document closes.

#include "zqGeoBox.h"
#include "zqIntRect.h"

#include <cstdint>

class hxlWayPoint_C;
class utList_C;

class hxlBounds_C
{
public:
    static constexpr int kChunkFull = 511;

    // No links, valid, nothing held, empty box and rectangle.
    void init(bool container, uint8_t kind);

    // After `after`, or at the head when none; the container becomes invalid.
    void insertChild(hxlBounds_C* child, hxlBounds_C* after);
    // Unlinks the child; the node itself stays in the pool.
    void removeChild(hxlBounds_C* child);
    // Marks this node and every container above it invalid.
    void invalidate();
    void invalidateAncestors();

    // Grows the box and rectangle by the point and counts it. prev: the point it follows on the
    // chain (null for a chunk's first point); the point is already linked behind prev.
    void addPoint(hxlWayPoint_C* point, hxlWayPoint_C* prev);
    // Count, box, rectangle and length again from the points first..last; valid afterwards.
    void recompute();
    // The points first..last; at a level 0..17 only those shown at it.
    int listPoints(utList_C& list, int level) const;
    // The point before the given one within the chunk; null for the first one and for a point
    // not met before the chunk's last.
    hxlWayPoint_C* previousPoint(const hxlWayPoint_C* point) const;
    bool isFull() const { return m_nPointCount > kChunkFull; }

    void setBoxAndRect(const zqGeoBox_C& box, const zqIntRect_C& rect);
    const zqGeoBox_C& getBox() const { return m_box; }
    const zqIntRect_C& getRect() const { return m_rect; }
    double getLength() const { return m_dLength; }

    hxlBounds_C* m_pParent;
    hxlBounds_C* m_pPrev;
    hxlBounds_C* m_pNext;
    hxlBounds_C* m_pFirstChild;
    hxlBounds_C* m_pLastChild;
    bool m_bValid;
    bool m_bContainer;
    uint8_t m_nKind;
    zqIntRect_C m_rect;
    zqGeoBox_C m_box;
    double m_dLength;
    int32_t m_nPointCount;
    int32_t m_nChildCount;
    hxlWayPoint_C* m_pFirstPoint;
    hxlWayPoint_C* m_pLastPoint;
};

// A level outside 0..17 (-1 among them) shows every point; otherwise a point is shown when its
// level is not -1 and not above the asked one.
inline bool hxlIsAllLevels(int level)
{
    return level < 0 || level > 17;
}
