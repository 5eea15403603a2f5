#pragma once
// The document rules a validating parser checks against, compiled into the program as a table
// and turned into linked tag records that point at each other (a tag's parents).

#include "zqString.h"

class zqXParser_C;

// One row of a compiled-in table; a row whose tag is null ends the table.
struct zqXDtdEntry_S
{
    const wchar_t* tag;
    // 0: the tag may only be the top-level element.
    int parentCount;
    // Parent tags separated by ':'.
    const wchar_t* parents;
    int attributeCount;
    // "name:T" separated by ';'; for F and O the allowed values follow: "name:F:a:b".
    const wchar_t* attributes;
    // 1 when character data other than blanks may appear in the element.
    unsigned char textAllowed;
};

enum zqXDtdAttrType_E : short
{
    xattrS = 1,
    xattrF = 2,
    xattrO = 3,
    xattrA = 4,
    xattrP = 5,
    xattrT = 7,
    xattrN = 8,
};

struct zqXDtdValue_S
{
    const wchar_t* value;
    zqXDtdValue_S* next;
};

struct zqXDtdAttr_S
{
    const wchar_t* name;
    short type;
    short valueCount;
    zqXDtdValue_S* values;
    zqXDtdAttr_S* next;
};

struct zqXDtdTag_S;

struct zqXDtdLink_S
{
    zqXDtdTag_S* tag;
    zqXDtdLink_S* next;
};

struct zqXDtdTag_S
{
    const wchar_t* name;
    unsigned char textAllowed;
    // 1 until the first parent is added.
    unsigned char topLevel;
    short parentCount;
    zqXDtdLink_S* parents;
    int attributeCount;
    zqXDtdAttr_S* attributes;
    zqXDtdTag_S* next;
};

class zqXDtd_C
{
public:
    // Records come from the owner's node blocks and texts from its pool.
    explicit zqXDtd_C(zqXParser_C* owner);

    // False when any row is inconsistent; the messages go to the owner's log.
    bool build(const zqXDtdEntry_S* table);

    // Names are interned in the owner's pool. A tag that is not in the table gives false.
    bool isValidElement(const wchar_t* tag, const wchar_t* parentTag, int depth) const;
    bool isValidAttribute(const wchar_t* tag, const wchar_t* attribute, const wchar_t* value) const;
    bool allowsText(const wchar_t* tag) const;

    bool isFailed() const { return m_bFailed; }
    int getTagCount() const { return m_nTagCount; }
    const zqXDtdTag_S* findTag(const wchar_t* name) const;

private:
    bool addParents(zqXDtdTag_S* tag, const zqXDtdEntry_S& row);
    bool addAttributes(zqXDtdTag_S* tag, const zqXDtdEntry_S& row);
    bool parseAttribute(zqXDtdTag_S* tag, const wchar_t* declaration);
    void report(const zqString_C& message);

    bool m_bFailed = false;
    zqXParser_C* m_pOwner;
    zqString_C m_strMessage;
    int m_nTagCount = 0;
    zqXDtdTag_S* m_pTags = nullptr;
    zqXDtdTag_S* m_pLastTag = nullptr;
};
