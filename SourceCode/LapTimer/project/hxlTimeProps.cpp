/*
 * Splits a 64-bit time over two integer properties of an object and finds them again, both by
 * scanning the object's database.
 */
#include "hxlTimeProps.h"

#include "hxlDb.h"
#include "hxlProp.h"

bool hxlFindTimeProps(const hxlObject_C* object, hxlProp_C** t1, hxlProp_C** t2)
{
    hxlDb_C* db = object ? object->getDb() : nullptr;
    hxlProp_C* p1 = db ? db->findPropertyByScan(HXL_PROPINT, object, L"t1") : nullptr;
    hxlProp_C* p2 = db ? db->findPropertyByScan(HXL_PROPINT, object, L"t2") : nullptr;
    if (!p1 || !p2)
        return false;
    *t1 = p1;
    *t2 = p2;
    return true;
}

bool hxlStoreTimeProps(hxlObject_C* object, uint32_t high, uint32_t low)
{
    hxlDb_C* db = object ? object->getDb() : nullptr;
    if (!db)
        return false;
    const wchar_t* names[2] = {L"t1", L"t2"};
    const uint32_t values[2] = {high, low};
    for (int i = 0; i < 2; ++i)
    {
        // The property is signed, so the word keeps its bits, not its value: 0xFFFFFFFF is stored
        // as -1, and a reader has to cast back to uint32_t.
        const auto value = static_cast<int32_t>(values[i]);
        if (hxlProp_C* p = db->findPropertyByScan(HXL_PROPINT, object, names[i]))
            p->setIntValue(value, true);
        else if (!db->createPropInt(HXL_PROPINT, object, names[i], value, 0))
            return false;
    }
    return true;
}
