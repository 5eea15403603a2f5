/*
 * Creates a map's calibration point in the document's HXL_CP table, after checking that the
 * document is open and has a database.
 */
#include "hxlControlPoint.h"

#include "hxlDb.h"
#include "hxlDoc.h"

hxlControlPoint_C* hxlCreateControlPoint(hxlDoc_C* doc, const wchar_t* name, hxlMap_C* map,
                                         const zqIntPoint_C& pixel, const zqGeoPoint_C& position)
{
    if (!doc || !doc->isOpen() || !doc->getDb())
        return nullptr;
    return doc->getDb()->createControlPoint(HXL_CP, name, map, pixel, position);
}
