#pragma once
// A via point of a line; it refers to a point of interest or to a way point, never both.

#include "hxlObject.h"

class hxlDoc_C;
class hxlLine_C;
class hxlPOI_C;
class hxlWayPoint_C;

class hxlViaPoint_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    hxlWayPoint_C* getWayPoint() const;
    hxlPOI_C* getPOI() const;

    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setTypeId(uint32_t id, bool save) { setMember(m_nTypeId, id, save); }
    void setParentId(uint32_t id, bool save) { setMember(m_nParentId, id, save); }
    void setNextId(uint32_t id, bool save) { setMember(m_nNextId, id, save); }
    void setOrder(int32_t order, bool save) { setMember(m_nOrder, order, save); }
    // With clearOther a set way-point reference is cleared first (and the other way round).
    void setPOIId(uint32_t id, bool clearOther, bool save);
    void setWayPointId(uint32_t id, bool clearOther, bool save);

    const wchar_t* m_pName;
    uint32_t m_nTypeId;
    uint32_t m_nParentId;
    uint32_t m_nPOIId;
    uint32_t m_nWPId;
    uint32_t m_nNextId;
    int32_t m_nOrder;
};

// A via point of the line referring to a point of interest or a way point, behind `after` on
// the line's chain of via points (at its head when none). Null without an open document or line.
hxlViaPoint_C* hxlInsertViaPoint(hxlDoc_C* doc, hxlLine_C* line, const wchar_t* name, hxlPOI_C* poi,
                                 hxlWayPoint_C* wayPoint, hxlViaPoint_C* after, int32_t order);
// Moves the via point behind another of the same line (to the head when after is null).
bool hxlMoveViaPoint(hxlViaPoint_C* viaPoint, hxlViaPoint_C* after);
// Takes it off its line's chain and deletes it.
bool hxlRemoveViaPoint(hxlViaPoint_C* viaPoint);
