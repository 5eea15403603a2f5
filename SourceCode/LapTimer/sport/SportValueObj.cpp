/*
 * Reads and writes the properties of a sport object as text values attached to its stored point of
 * interest. The type and field definitions come from a cache shared by the objects and emptied
 * when the project closes, while a separate map finds registered objects by id. An object enters
 * that map through registerObject and leaves it through unregister, which also deletes the stored
 * point.
 */
#include "SportValueObj.h"

#include "SportFieldCache.h"

#include "hxlDb.h"
#include "hxlLib.h"
#include "hxlPOI.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "utList.h"

#include <cwchar>
#include <map>
#include <unordered_map>

namespace
{
struct ValueCache_S
{
    hxlType_C* type = nullptr;
    std::unordered_map<std::wstring, hxlValueDef_C*> fields;
};

ValueCache_S& valueCache()
{
    static ValueCache_S cache;
    return cache;
}

// The map holds plain pointers and owns nothing. The destructor does not take an object out, so
// unregister has to run before a registered object is destroyed.
std::map<int, CSportValueObj*>& valueMap()
{
    static std::map<int, CSportValueObj*> map;
    return map;
}

void clearValueCache()
{
    valueCache().type = nullptr;
    valueCache().fields.clear();
}
} // namespace

CSportValueObj::CSportValueObj(const CString& typeName, hxlPOI_C* poi) : m_strTypeName(typeName), m_pPOI(poi)
{
    // The static is initialised once, when the first object is built, so the close handler is
    // added a single time however many objects follow.
    static const bool subscribed = [] {
        addSportProjectCloseHandler(clearValueCache);
        return true;
    }();
    (void)subscribed;
}

void CSportValueObj::registerObject()
{
    if (m_pPOI)
        valueMap()[static_cast<int>(m_pPOI->getId())] = this;
}

hxlType_C* CSportValueObj::getValueType() const
{
    if (!valueCache().type)
        valueCache().type = getHxlLib().findOrCreateType(hxlLib_C::kindPOI, m_strTypeName);
    return valueCache().type;
}

// Finds or creates the definition, so even reading a field for the first time can add it to the
// type.
hxlValueDef_C* CSportValueObj::getFieldDef(const CString& name) const
{
    hxlType_C* type = getValueType();
    if (!type)
        return nullptr;
    auto& fields = valueCache().fields;
    const auto found = fields.find(name.str());
    if (found != fields.end())
        return found->second;
    hxlValueDef_C* def = getHxlLib().findOrCreateField(type, name, 1, 0);
    fields.emplace(name.str(), def);
    return def;
}

CString CSportValueObj::getFieldText(const CString& name) const
{
    hxlValueDef_C* def = m_pPOI ? getFieldDef(name) : nullptr;
    const hxlValue_C* value = def ? def->findValueOfPOI(m_pPOI) : nullptr;
    return value && value->getText() ? CString(value->getText()) : CString();
}

void CSportValueObj::setFieldText(const CString& name, const CString& text)
{
    hxlValueDef_C* def = m_pPOI ? getFieldDef(name) : nullptr;
    if (!def)
        return;
    if (hxlValue_C* value = def->findValueOfPOI(m_pPOI))
        value->setText(text);
    else
        hxlCreateValue(getHxlLib().getDoc(), text, m_pPOI, def);
}

void CSportValueObj::setFieldPair(const CString& name, double a, double b)
{
    CString text;
    text.Format(L"%.15f %.15f", a, b);
    setFieldText(name, text);
}

void CSportValueObj::getFieldPair(const CString& name, double& a, double& b) const
{
    const CString text = getFieldText(name);
    if (text.IsEmpty())
        return;
    // Splits at the first blank, which setFieldPair puts between the numbers. For "1.5 2.5" the
    // blank is at 3, Left gives "1.5" and Mid gives " 2.5", whose leading blank wcstod skips.
    const int blank = text.Find(L' ');
    if (blank < 0)
    {
        a = 0;
        b = std::wcstod(text.GetString(), nullptr);
        return;
    }
    a = std::wcstod(text.Left(blank).GetString(), nullptr);
    b = std::wcstod(text.Mid(blank).GetString(), nullptr);
}

void CSportValueObj::unregister()
{
    if (!m_pPOI)
        return;
    // The map entry goes first, while the point still exists to give its id. The comparison with
    // this keeps an entry that another object has since taken over under the same id.
    const auto found = valueMap().find(static_cast<int>(m_pPOI->getId()));
    if (found != valueMap().end() && found->second == this)
        valueMap().erase(found);
    if (!m_pPOI->getDb())
        return;
    // With its values, style and properties: the store gives the id to the next point made.
    hxlDeleteObject(m_pPOI);
    // With the pointer cleared, later field reads give empty text, and writes or a second
    // unregister do nothing.
    m_pPOI = nullptr;
}

CSportValueObj* findValueObjById(int id)
{
    const auto found = valueMap().find(id);
    return found == valueMap().end() ? nullptr : found->second;
}
