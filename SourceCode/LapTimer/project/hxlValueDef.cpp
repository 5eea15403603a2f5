/*
 * Appends field definitions to a type's chain and finds the value record that ties a field to a
 * point of interest or a line. Both lookups share one link query and differ only in the object
 * table.
 */
#include "hxlValueDef.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlType.h"
#include "hxlValue.h"

#include "utList.h"

hxlValueDef_C* hxlValueDef_C::Create(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, int kind,
                                     hxlValueDef_C* after, bool userFlag)
{
    if (!type || !doc || !doc->isOpen())
        return nullptr;
    hxlDb_C* db = doc->getDb();
    if (!after && type->m_nValId != 0)
    {
        after = static_cast<hxlValueDef_C*>(db->getRecord(HXL_VALD, type->m_nValId));
        // Follows the next ids to the end of the chain. A missing or deleted successor stops the
        // walk at the field before it, and the guard stops it if the chain loops.
        for (uint32_t guard = 0; after && after->m_nNextId != 0 && guard < (1u << 24); ++guard)
        {
            auto* next = static_cast<hxlValueDef_C*>(db->getRecord(HXL_VALD, after->m_nNextId));
            if (!next || next->isDeleted())
                break;
            after = next;
        }
    }
    return db->createValueDef(HXL_VALD, name, type, static_cast<uint8_t>(kind), after, userFlag ? 0x80 : 0);
}

namespace
{
hxlValue_C* findValue(const hxlValueDef_C* def, int objectTable, uint32_t objectId)
{
    hxlDb_C* db = def->getDb();
    if (!db)
        return nullptr;
    utList_C list;
    // The count is tested first because an empty list has no head node to read.
    if (db->listLinks(list, HXL_VAL, objectTable, objectId, HXL_VALD, def->getId()) == 0)
        return nullptr;
    return static_cast<hxlValue_C*>(list.headPosition()->item);
}
} // namespace

hxlValue_C* hxlValueDef_C::findValueOfPOI(const hxlPOI_C* poi) const
{
    return poi ? findValue(this, HXL_POI, poi->getId()) : nullptr;
}

hxlValue_C* hxlValueDef_C::findValueOfLine(const hxlLine_C* line) const
{
    return line ? findValue(this, HXL_LINE, line->getId()) : nullptr;
}
