/*
 * Handles the tree of types, in which a record names its parent by id and 0 stands for the top
 * level. Creating a type also settles its place among its siblings; listing fields climbs to the
 * ancestors first and then follows the type's own chain of field definitions.
 */
#include "hxlType.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlValueDef.h"

#include "utList.h"

#include <vector>

hxlType_C* hxlType_C::getParentType() const
{
    return static_cast<hxlType_C*>(getRelated(HXL_TYPED, m_nParentId));
}

int hxlListTypes(hxlDoc_C* doc, utList_C& list, hxlType_C* parent)
{
    if (!doc || !doc->isOpen())
        return 0;
    return doc->getDb()->queryRecords(list, HXL_TYPED, HXL_TYPED, parent ? parent->getId() : 0);
}

hxlType_C* hxlType_C::Create(hxlDoc_C* doc, const wchar_t* name, const wchar_t* icon, hxlType_C* parent,
                             hxlType_C* after, int kind, bool defaultFlag)
{
    if (!doc || !doc->isOpen() || !name || !icon)
        return nullptr;
    hxlDb_C* db = doc->getDb();
    int flags = kind;
    const uint32_t parentId = parent ? parent->getId() : 0;
    // getKind masks out 0x80, so the parent's default flag is not passed on with its kind.
    if (parent && kind == 0)
        flags = parent->getKind();
    if (defaultFlag)
        flags |= 0x80;

    // Taken before the new record exists, so it is not among them.
    utList_C siblingList;
    const int n = db->queryRecords(siblingList, HXL_TYPED, HXL_TYPED, parentId);
    std::vector<hxlType_C*> siblings;
    for (utListNode_S* pos = siblingList.headPosition(); pos;)
        siblings.push_back(static_cast<hxlType_C*>(siblingList.getNext(pos)));

    hxlType_C* type = db->createType(HXL_TYPED, name, icon, parent, static_cast<uint8_t>(flags));
    if (!type)
        return nullptr;
    if (after && after->m_nParentId == parentId && n > 0)
    {
        // A first sibling at order 0 means that all get numbers from 1. Inserting after A in A, B,
        // C then gives A 1, the new type 2, B 3, C 4; otherwise only those behind A are rewritten.
        const bool renumberAll = siblings.front()->m_nOrder == 0;
        bool placed = false;
        int32_t c = 1;
        for (hxlType_C* sibling : siblings)
        {
            if (renumberAll || placed)
                sibling->setOrder(c, true);
            if (!placed && sibling == after)
            {
                type->setOrder(c + 1, true);
                placed = true;
                ++c;
            }
            ++c;
        }
    }
    else
    {
        type->setOrder(n + 1, true);
    }
    return type;
}

int hxlType_C::listFields(utList_C& list, bool withInherited) const
{
    hxlDb_C* db = getDb();
    if (!db)
        return 0;
    int n = 0;
    if (withInherited)
    {
        std::vector<const hxlType_C*> ancestors;
        // The limit ends the climb when parent ids form a loop.
        for (const hxlType_C* t = getParentType(); t && ancestors.size() < 1024; t = t->getParentType())
            ancestors.push_back(t);
        // Collected from the nearest ancestor upwards, hence walked in reverse to start at the
        // top.
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            n += db->queryRecords(list, HXL_VALD, HXL_TYPED, (*it)->getId());
    }
    // The chain is bounded by the table's size, so a damaged file with a loop cannot hang here.
    uint32_t guard = 0;
    for (auto* def = static_cast<hxlValueDef_C*>(getRelated(HXL_VALD, m_nValId)); def && guard < (1u << 24);
         def = static_cast<hxlValueDef_C*>(getRelated(HXL_VALD, def->m_nNextId)), ++guard)
    {
        // A deleted definition ends the list; those linked behind it are not reached.
        if (def->isDeleted())
            break;
        list.pushBack(def);
        ++n;
    }
    return n;
}
