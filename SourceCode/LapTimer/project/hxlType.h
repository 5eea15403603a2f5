#pragma once
// A type of points of interest or of lines; the header's user flag holds the kind (low 7 bits)
// and the default flag 0x80.

#include "hxlObject.h"

class hxlDoc_C;
class utList_C;

class hxlType_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    int getKind() const { return m_nUserFlag & 0x7F; }
    hxlType_C* getParentType() const;
    void setOrder(int32_t order, bool save) { setMember(m_nOrder, order, save); }
    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setIcon(const wchar_t* icon, bool save) { setPooledText(m_pIcon, icon, save); }
    void setParentId(uint32_t id, bool save) { setMember(m_nParentId, id, save); }
    void setFirstFieldId(uint32_t id, bool save) { setMember(m_nValId, id, save); }
    void setStyleId(uint32_t id, bool save) { setMember(m_nVStyleId, id, save); }

    // kind 0 under a parent takes the parent's kind. The new type goes after `after` among its
    // siblings (renumbering those behind it), else at the end.
    static hxlType_C* Create(hxlDoc_C* doc, const wchar_t* name, const wchar_t* icon, hxlType_C* parent,
                             hxlType_C* after, int kind, bool defaultFlag);
    // With inherited: the fields of every ancestor first, from the top-level one down; then
    // the type's own chain in chain order.
    int listFields(utList_C& list, bool withInherited) const;

    const wchar_t* m_pName;
    const wchar_t* m_pIcon;
    uint32_t m_nParentId;
    uint32_t m_nValId;
    int32_t m_nOrder;
    uint32_t m_nVStyleId;
};

// The types under parent (the top-level types when null) in their order; 0 when not open.
int hxlListTypes(hxlDoc_C* doc, utList_C& list, hxlType_C* parent);
