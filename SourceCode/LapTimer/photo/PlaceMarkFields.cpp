/*
 * Keeps small texts on points of interest, each stored under a named field of the place mark type.
 * The getters and setters go through getText and setText, which resolve the field and then look
 * for the point's own value in it. Without a point or a field, setting does nothing and reading
 * gives an empty text, so a bound mark reads as false.
 */
#include "PlaceMarkFields.h"

#include "Photo.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLib.h"
#include "hxlPOI.h"
#include "hxlTypeLookup.h"
#include "hxlValue.h"
#include "hxlValueDef.h"

#include <cwchar>

namespace
{
const wchar_t kAutoBind[] = L"autobind";
const wchar_t kManualBind[] = L"manualbind";
const wchar_t kDescription[] = L"Description";

hxlDoc_C* docOf(const hxlPOI_C* poi)
{
    hxlDb_C* db = poi ? poi->getDb() : nullptr;
    return db ? db->getOwner() : nullptr;
}

hxlValueDef_C* field(hxlDoc_C* doc, const wchar_t* name)
{
    const bool description = std::wcscmp(name, kDescription) == 0;
    return hxlFindOrCreateField(doc, getPlaceMarkType(doc), name, description ? 12 : 3, description ? 0 : 1);
}

void setText(hxlDoc_C* doc, hxlPOI_C* poi, const wchar_t* name, const wchar_t* text)
{
    hxlValueDef_C* def = poi ? field(doc, name) : nullptr;
    if (!def)
        return;
    // An existing value is overwritten, so setting the same mark twice does not add a second
    // value.
    if (hxlValue_C* value = def->findValueOfPOI(poi))
        value->setText(text);
    else
        hxlCreateValue(doc, text, poi, def);
}

CString getText(const hxlPOI_C* poi, const wchar_t* name)
{
    // Reading resolves the field through the same find-or-create call as writing, with the
    // document taken from the point's database.
    hxlValueDef_C* def = poi ? field(docOf(poi), name) : nullptr;
    hxlValue_C* value = def ? def->findValueOfPOI(poi) : nullptr;
    return value && value->getText() ? CString(value->getText()) : CString();
}
} // namespace

hxlType_C* getPlaceMarkType(hxlDoc_C* doc)
{
    return doc && doc->isOpen() ? hxlFindOrCreateType(doc, hxlLib_C::kindPOI, L"Place Mark") : nullptr;
}

void setAutoBind(hxlDoc_C* doc, hxlPOI_C* poi)
{
    setText(doc, poi, kAutoBind, L"1");
}

void setManualBind(hxlDoc_C* doc, hxlPOI_C* poi)
{
    setText(doc, poi, kManualBind, L"1");
}

bool isAutoBound(const hxlPOI_C* poi)
{
    return getText(poi, kAutoBind) == CString(L"1");
}

bool isManualBound(const hxlPOI_C* poi)
{
    return getText(poi, kManualBind) == CString(L"1");
}

CString getPlaceMarkDescription(const hxlPOI_C* poi)
{
    return getText(poi, kDescription);
}

void setPlaceMarkDescription(hxlPOI_C* poi, const CString& text)
{
    setText(docOf(poi), poi, kDescription, text);
}

void copyPlaceMarkToPhoto(const hxlPOI_C* poi, CPhoto* photo)
{
    // A point without a name passes an empty text; without a point the photo keeps the texts it
    // had.
    if (poi && photo)
        photo->setPlaceMarkTexts(poi->getName() ? poi->getName() : L"", getPlaceMarkDescription(poi));
}
