/*
 * Implements a point of interest on top of its database: the links, properties and via points that
 * name the point by id are found by walking or querying their tables, not stored in the point. The
 * pop-up HTML is built from two of these lookups, the time properties and the attached files.
 * Creation goes through an open document, whose bounds are marked stale once the new point exists.
 */
#include "hxlPOI.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlLink.h"
#include "hxlMap.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlTag.h"
#include "hxlTimeProps.h"
#include "hxlType.h"
#include "hxlViaPoint.h"

#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqString.h"

namespace
{
// Works in one pass over the source, so the ampersands it inserts are not escaped a second time. A
// null text appends nothing.
void appendHtmlEscaped(zqString_C& out, const wchar_t* text)
{
    for (const wchar_t* c = text; c && *c; ++c)
    {
        switch (*c)
        {
        case L'&':
            out.append(L"&amp;");
            break;
        case L'<':
            out.append(L"&lt;");
            break;
        case L'>':
            out.append(L"&gt;");
            break;
        case L'"':
            out.append(L"&quot;");
            break;
        default:
            out.appendChar(*c);
        }
    }
}
// Compares addresses, not contents; this works for records because each stays at one address while
// its database is open. getNext moves pos on, so the loop has no step of its own.
bool listHolds(const utList_C& list, const void* item)
{
    for (utListNode_S* pos = list.headPosition(); pos;)
        if (list.getNext(pos) == item)
            return true;
    return false;
}
} // namespace

hxlStyle_C* hxlPOI_C::getStyle() const
{
    return hxlFindStyle(this);
}

bool hxlPOI_C::getTimeRange(uint32_t* high, uint32_t* low) const
{
    hxlProp_C* p1 = nullptr;
    hxlProp_C* p2 = nullptr;
    if (!hxlFindTimeProps(this, &p1, &p2))
        return false;
    // Either output may be null when the caller wants one word only. The properties hold signed
    // integers, so the cast brings back the unsigned word: a stored -1 reads as 4294967295.
    if (high)
        *high = static_cast<uint32_t>(p1->m_nIntValue);
    if (low)
        *low = static_cast<uint32_t>(p2->m_nIntValue);
    return true;
}

bool hxlPOI_C::setTime(uint32_t high, uint32_t low)
{
    return hxlStoreTimeProps(this, high, low);
}

int hxlPOI_C::getAttachedFiles(utList_C& list, int kind) const
{
    hxlDb_C* db = getDb();
    if (!db)
        return 0;
    int n = 0;
    for (hxlObject_C* r = db->firstRecord(HXL_FTAG); r; r = db->nextRecord(r))
    {
        const auto* tag = static_cast<const hxlLink_C*>(r);
        // Ids are unique only within a table, so both the table code and the id of the end must
        // match.
        if (tag->isDeleted() || tag->m_nEndType != HXL_POI || tag->m_nEndId != getId() ||
            tag->m_nStartType != HXL_FILED)
            continue;
        auto* file = static_cast<hxlTag_C*>(db->getRecord(HXL_FILED, tag->m_nStartId));
        // The tag may outlast its file or name a deleted one; such tags are skipped and not
        // counted.
        if (!file || file->isDeleted() || (kind != 0 && file->m_nObjType != kind))
            continue;
        list.pushBack(file);
        ++n;
    }
    return n;
}

void hxlPOI_C::buildInfoHtml(const wchar_t* photoPrefix, zqString_C& out, const utList_C* filter) const
{
    uint32_t high = 0;
    uint32_t low = 0;
    int y, mo, d, h, mi, s;
    // The date fields are set only by a successful conversion, so a point without a time, or with
    // one that cannot be converted, gets no time line. Numbers are not padded: 5 March 2024,
    // 09:07:02 gives 2024/3/5 9:7:2.
    if (getTimeRange(&high, &low) && hxlFileTime_S{high, low}.toDateTime(&y, &mo, &d, &h, &mi, &s, 0))
    {
        zqString_C line;
        line.format(L"%d/%d/%d %d:%d:%d <br />", y, mo, d, h, mi, s);
        out.append(line);
    }
    // Without a prefix no image address can be formed, so the text ends after the time.
    if (!photoPrefix)
        return;
    utList_C photos;
    getAttachedFiles(photos, 5);
    for (utListNode_S* pos = photos.headPosition(); pos;)
    {
        auto* file = static_cast<hxlTag_C*>(photos.getNext(pos));
        if (filter && !listHolds(*filter, file))
            continue;
        zqString_C image;
        image.format(L"<br /><img src=\"%s/p%u.jpg\" /><br />", photoPrefix, file->getId());
        out.append(image);
        if (file->m_pDescription && *file->m_pDescription)
        {
            appendHtmlEscaped(out, file->m_pDescription);
            out.append(L"<br />");
        }
    }
}

hxlType_C* hxlPOI_C::getType() const
{
    return static_cast<hxlType_C*>(getRelated(HXL_TYPED, m_nTypeId));
}

void hxlPOI_C::setPosition(const zqGeoPoint_C& position)
{
    // The comparison is exact, so even the smallest change in one coordinate writes the record; an
    // equal position costs no write.
    if (m_dLongitude == position.lon && m_dLatitude == position.lat && m_dAltitude == position.alt)
        return;
    m_dLongitude = position.lon;
    m_dLatitude = position.lat;
    m_dAltitude = position.alt;
    save();
}

int hxlPOI_C::listReferringViaPoints(utList_C& list) const
{
    hxlDb_C* db = getDb();
    if (!db)
        return 0;
    int n = 0;
    for (hxlObject_C* r = db->firstRecord(HXL_VP); r; r = db->nextRecord(r))
    {
        if (static_cast<hxlViaPoint_C*>(r)->m_nPOIId == m_nId)
        {
            list.pushBack(r);
            ++n;
        }
    }
    return n;
}

hxlPOI_C* hxlCreatePOI(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, const zqIntPoint_C& pixel,
                       const zqGeoPoint_C& position, hxlMap_C* map, bool userFlag)
{
    if (!doc || !doc->isOpen() || !name || !type)
        return nullptr;
    hxlPOI_C* poi = doc->getDb()->createPOI(HXL_POI, name, pixel, position, type, map, userFlag ? 0x80 : 0);
    // A failed creation leaves the document's bounds as they were.
    if (poi)
        doc->markBoundsStale();
    return poi;
}
