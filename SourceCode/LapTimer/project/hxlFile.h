#pragma once
// A file record of the project (table FileD): a photo (kind 5) or a media file (kind 7) with its
// path and caption, tagged to points of interest by file tags (start: the file, end: the point).

#include "hxlTag.h"

class hxlDoc_C;
class hxlPOI_C;
class utList_C;

class hxlFile_C : public hxlTag_C
{
public:
    enum Kind_E : uint8_t
    {
        kindPhoto = 5,
        kindMedia = 7,
    };

    const wchar_t* getName() const { return m_pName; }
    // The path lives in the user-text column: FileD has no column of its own for it.
    const wchar_t* getPath() const { return m_pUserText; }
    const wchar_t* getCaption() const { return m_pDescription; }
    void setCaption(const wchar_t* text) { setDescription(text, true); }
    uint8_t getKind() const { return m_nObjType; }

    // The live points of interest the file is tagged to, in tag order; their count.
    int listPOIs(utList_C& list) const;
    // With exclusive set the file's other point tags go first; a tag already there is kept.
    bool tagToPOI(hxlPOI_C* poi, bool exclusive);
    // The tag to that point, or every point tag of the file for null.
    void untagPOI(const hxlPOI_C* poi);

    // The photo or media item bound to the record while the project is open; never stored.
    void setRuntimeObject(void* object) { m_pRuntime = object; }
    void* getRuntimeObject() const { return m_pRuntime; }

    void* m_pRuntime;
};

// Null without an open document or a name, or when the row cannot be written. With a point of
// interest the new file is tagged to it.
hxlFile_C* hxlCreateFile(hxlDoc_C* doc, const wchar_t* name, const wchar_t* path, uint8_t kind,
                         const wchar_t* caption, hxlPOI_C* poi);
// Deletes the record with its tags and properties; false when it is already gone.
bool hxlDeleteFileRecord(hxlFile_C* file);
// The run-time object of the first file record of that kind attached to the point, or null.
void* hxlRuntimeObjectOfPoi(const hxlPOI_C* poi, uint8_t kind);
// Appends the live file records of one kind (5 photo, 7 media; 0 all) in store order; their count.
int hxlListFiles(const hxlDoc_C* doc, utList_C& list, int kind);
