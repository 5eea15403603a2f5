/*
 * Ties file records to points of interest through tag records, and removes a file together with
 * its tags and properties. Both are found by walking a whole table and comparing the owner's type
 * and id, so a call costs a pass over each table it needs. Deletions work on a list gathered
 * beforehand. The run-time pointer is cleared when a record is created and again when it is
 * deleted.
 */
#include "hxlFile.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLink.h"
#include "hxlPOI.h"
#include "hxlProp.h"

#include "utList.h"

#include <vector>

namespace
{
// Collected first: a record deleted under the walk would end it.
std::vector<hxlLink_C*> poiTagsOf(hxlDb_C* db, const hxlFile_C* file)
{
    std::vector<hxlLink_C*> out;
    for (hxlObject_C* r = db->firstRecord(HXL_FTAG); r; r = db->nextRecord(r))
    {
        auto* tag = static_cast<hxlLink_C*>(r);
        // Ids count from 1 in each table, so an id names a record only together with its type:
        // file 5 and point 5 are different records.
        if (!tag->isDeleted() && tag->m_nStartType == HXL_FILED && tag->m_nStartId == file->getId() &&
            tag->m_nEndType == HXL_POI)
            out.push_back(tag);
    }
    return out;
}
} // namespace

int hxlFile_C::listPOIs(utList_C& list) const
{
    hxlDb_C* db = getDb();
    if (!db)
        return 0;
    int n = 0;
    for (hxlLink_C* tag : poiTagsOf(db, this))
    {
        hxlObject_C* poi = db->getRecord(HXL_POI, tag->m_nEndId);
        // A tag whose point is missing or deleted is passed over, so the count can be lower than
        // the number of tags.
        if (!poi || poi->isDeleted())
            continue;
        list.pushBack(poi);
        ++n;
    }
    return n;
}

bool hxlFile_C::tagToPOI(hxlPOI_C* poi, bool exclusive)
{
    hxlDb_C* db = getDb();
    if (!db || !poi)
        return false;
    bool tagged = false;
    // Keeps the first tag to the point and, with exclusive set, deletes the rest, duplicates
    // included. With tags to points 4, 7 and 7 and a call for 7, the tag to 4 and the second tag
    // to 7 go, and no new link is made. Without exclusive nothing is deleted, and a link is
    // created only when none was found.
    for (hxlLink_C* tag : poiTagsOf(db, this))
    {
        if (tag->m_nEndId == poi->getId() && !tagged)
            tagged = true;
        else if (exclusive)
            db->deleteRecord(tag, false);
    }
    return tagged || db->createLink(HXL_FTAG, this, poi) != nullptr;
}

void hxlFile_C::untagPOI(const hxlPOI_C* poi)
{
    hxlDb_C* db = getDb();
    if (!db)
        return;
    for (hxlLink_C* tag : poiTagsOf(db, this))
        if (!poi || tag->m_nEndId == poi->getId())
            db->deleteRecord(tag, false);
}

hxlFile_C* hxlCreateFile(hxlDoc_C* doc, const wchar_t* name, const wchar_t* path, uint8_t kind,
                         const wchar_t* caption, hxlPOI_C* poi)
{
    if (!doc || !doc->isOpen() || !name)
        return nullptr;
    auto* file = static_cast<hxlFile_C*>(doc->getDb()->createTagOrFile(HXL_FILED, name, caption, kind, path));
    if (!file)
        return nullptr;
    // A reused slot may still hold the pointer of the record deleted before it.
    file->setRuntimeObject(nullptr);
    if (poi)
        file->tagToPOI(poi, false);
    return file;
}

bool hxlDeleteFileRecord(hxlFile_C* file)
{
    hxlDb_C* db = file ? file->getDb() : nullptr;
    if (!db || file->isDeleted())
        return false;
    std::vector<hxlObject_C*> dependants;
    for (hxlObject_C* r = db->firstRecord(HXL_FTAG); r; r = db->nextRecord(r))
    {
        const auto* tag = static_cast<const hxlLink_C*>(r);
        // Unlike poiTagsOf this takes tags whatever they end at, since the file itself is going
        // and not just its ties to points.
        if (!tag->isDeleted() && tag->m_nStartType == HXL_FILED && tag->m_nStartId == file->getId())
            dependants.push_back(r);
    }
    for (int code : {HXL_PROPINT, HXL_PROPDOUBLE, HXL_PROPTEXT})
        for (hxlObject_C* r = db->firstRecord(code); r; r = db->nextRecord(r))
        {
            const auto* p = static_cast<const hxlProp_C*>(r);
            if (!p->isDeleted() && p->m_nObjType == HXL_FILED && p->m_nObjId == file->getId())
                dependants.push_back(r);
        }
    for (hxlObject_C* r : dependants)
        db->deleteRecord(r, false);
    file->setRuntimeObject(nullptr);
    // The file goes last: once deleted, a record's header may hold the free-list link, while the
    // searches above compare against the file's id.
    db->deleteRecord(file, false);
    return true;
}

int hxlListFiles(const hxlDoc_C* doc, utList_C& list, int kind)
{
    hxlDb_C* db = doc && doc->isOpen() ? doc->getDb() : nullptr;
    if (!db)
        return 0;
    int n = 0;
    for (hxlObject_C* r = db->firstRecord(HXL_FILED); r; r = db->nextRecord(r))
    {
        const auto* file = static_cast<const hxlFile_C*>(r);
        if (file->isDeleted() || (kind != 0 && file->getKind() != kind))
            continue;
        list.pushBack(r);
        ++n;
    }
    return n;
}

void* hxlRuntimeObjectOfPoi(const hxlPOI_C* poi, uint8_t kind)
{
    if (!poi)
        return nullptr;
    utList_C files;
    poi->getAttachedFiles(files, kind);
    utListNode_S* head = files.headPosition();
    return head ? static_cast<hxlFile_C*>(head->item)->getRuntimeObject() : nullptr;
}
