/*
 * Packs style colours into 32-bit values and manages which style an object uses. Object and style
 * are tied by a VSTag link record: hxlFindStyle follows the object's first link, while
 * hxlGetOwnStyle removes an existing tie and creates a fresh style with a new link. Several
 * objects may share one style, so hxlGetOwnStyle deletes the old one only when no other object's
 * link ends at it.
 */
#include "hxlStyle.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLink.h"

#include "utList.h"

#include <string>
#include <vector>

namespace
{
// Red is the lowest byte and alpha the highest: 255, 128, 0, 255 gives 0xFF0080FF. Each part is
// cut to its low eight bits, so 256 becomes 0.
uint32_t pack(int red, int green, int blue, int alpha)
{
    return (static_cast<uint32_t>(red) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
           (static_cast<uint32_t>(blue) & 0xFF) << 16 | (static_cast<uint32_t>(alpha) & 0xFF) << 24;
}

void unpack(uint32_t packed, int* red, int* green, int* blue)
{
    *red = static_cast<int>(packed & 0xFF);
    *green = static_cast<int>((packed >> 8) & 0xFF);
    *blue = static_cast<int>((packed >> 16) & 0xFF);
}

// The first live style link (id order) that starts at the object.
hxlLink_C* findStyleLink(hxlDb_C* db, const hxlObject_C* object)
{
    for (hxlObject_C* r = db->firstRecord(HXL_VSTAG); r; r = db->nextRecord(r))
    {
        auto* link = static_cast<hxlLink_C*>(r);
        if (link->m_nStartType == object->getTableCode() && link->m_nStartId == object->getId())
            return link;
    }
    return nullptr;
}

// The list is complete before it is returned, so the caller can delete the links while going
// through it.
std::vector<hxlLink_C*> linksEndingAt(hxlDb_C* db, uint32_t styleId)
{
    std::vector<hxlLink_C*> links;
    for (hxlObject_C* r = db->firstRecord(HXL_VSTAG); r; r = db->nextRecord(r))
    {
        auto* link = static_cast<hxlLink_C*>(r);
        if (link->m_nEndType == HXL_VSTYLE && link->m_nEndId == styleId)
            links.push_back(link);
    }
    return links;
}
} // namespace

void hxlStyle_C::setFillColor(int red, int green, int blue, int alpha)
{
    setMember(m_nFColor, pack(red, green, blue, alpha), true);
}

void hxlStyle_C::getFillColor(int* red, int* green, int* blue, int* alpha) const
{
    unpack(m_nFColor, red, green, blue);
    *alpha = 255;
}

void hxlStyle_C::setBorderColor(int red, int green, int blue, int alpha)
{
    setMember(m_nBColor, pack(red, green, blue, alpha), true);
}

void hxlStyle_C::getBorderColor(int* red, int* green, int* blue, int* alpha) const
{
    unpack(m_nBColor, red, green, blue);
    *alpha = static_cast<int>(m_nBColor >> 24);
}

// Only the object's first link counts: when it does not lead to a live style the result is null,
// without a look at later links.
hxlStyle_C* hxlFindStyle(const hxlObject_C* object)
{
    hxlDb_C* db = object ? object->getDb() : nullptr;
    hxlLink_C* link = db ? findStyleLink(db, object) : nullptr;
    if (!link || link->m_nEndType != HXL_VSTYLE)
        return nullptr;
    auto* style = static_cast<hxlStyle_C*>(db->getRecord(HXL_VSTYLE, link->m_nEndId));
    return style && !style->isDeleted() ? style : nullptr;
}

hxlStyle_C* hxlGetOwnStyle(hxlDoc_C* doc, hxlObject_C* object)
{
    hxlDb_C* db = doc && doc->isOpen() ? doc->getDb() : nullptr;
    if (!db)
        return nullptr;
    std::wstring name = L"system";
    uint8_t defineType = 0;
    if (object)
    {
        if (hxlLink_C* link = findStyleLink(db, object))
        {
            const uint32_t styleId = link->m_nEndId;
            auto* style = static_cast<hxlStyle_C*>(db->getRecord(HXL_VSTYLE, styleId));
            if (!style || style->isDeleted())
            {
                // Ids of deleted records are handed out again, so links left here could later
                // point at an unrelated style.
                for (hxlLink_C* l : linksEndingAt(db, styleId))
                    db->deleteRecord(l, false);
            }
            else
            {
                // Counts the links of other objects. If A and B share a style, a call for A leaves
                // 1 and the style stays; a later call for B leaves 0 and deletes it.
                int left = 0;
                for (hxlLink_C* l : linksEndingAt(db, styleId))
                {
                    if (l->m_nStartType == object->getTableCode() && l->m_nStartId == object->getId())
                        db->deleteRecord(l, false);
                    else
                        ++left;
                }
                if (left == 0)
                    db->deleteRecord(style, false);
            }
        }
        const wchar_t* table = db->getTableName(object->getTableCode());
        name = std::wstring(table ? table : L"") + L"_" + std::to_wstring(object->getId());
        defineType = object->getTableCode();
    }
    // Nothing is carried over from the old style. Id 7 of a table named Line gives the name
    // Line_7; without an object the style is called system and gets no link.
    hxlStyle_C* style = db->createStyle(HXL_VSTYLE, name.c_str(), defineType, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                                        nullptr, nullptr);
    if (style && object)
        db->createLink(HXL_VSTAG, object, style);
    return style;
}
