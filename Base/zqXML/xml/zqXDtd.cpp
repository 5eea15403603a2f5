/*
 * Turns a static table of tags into linked records and answers whether a document's elements,
 * attributes and text are allowed. zqXDtd_C::build makes all tag records first and only then links
 * parents and attributes, so a row may name a parent that comes later in the table. Records come
 * from the owning parser's allocNode and names from its string pool; nothing here frees them.
 * Table errors are logged and make build return false, but building goes on with what is usable,
 * and the queries simply walk the resulting lists.
 */
#include "zqXDtd.h"

#include "zqXParser.h"

#include "zqStrPool.h"

#include <cwchar>

namespace
{
// Interned texts are compared by pointer; a text too long to share a pool block is a private
// copy, so equal contents must match too.
bool sameText(const wchar_t* a, const wchar_t* b)
{
    // Two nulls match; a null and a text do not.
    return a == b || (a && b && std::wcscmp(a, b) == 0);
}

// Case-sensitive. 0 means an unknown letter, and parseAttribute treats it as an error.
short typeCode(wchar_t letter)
{
    switch (letter)
    {
    case L'S':
        return xattrS;
    case L'F':
        return xattrF;
    case L'O':
        return xattrO;
    case L'A':
        return xattrA;
    case L'P':
        return xattrP;
    case L'T':
        return xattrT;
    case L'N':
        return xattrN;
    default:
        return 0;
    }
}

// The parts of a list, trimmed of spaces at both ends, split at any run of the separator.
struct Parts_S
{
    explicit Parts_S(const wchar_t* list, const wchar_t* separator) : text(list ? list : L"")
    {
        text.trim(L' ');
        count = text.split(&tokens, separator);
    }
    // The tokens die with this object, so names that must last are interned first. Copying is
    // disabled because two copies would free the same tokens.
    ~Parts_S() { zqString_C::freeTokens(&tokens); }
    Parts_S(const Parts_S&) = delete;
    Parts_S& operator=(const Parts_S&) = delete;

    zqString_C text;
    wchar_t** tokens = nullptr;
    int count = 0;
};
} // namespace

// The owner supplies the pool, the nodes and the log, so it must be valid while build runs; the
// queries do not use it.
zqXDtd_C::zqXDtd_C(zqXParser_C* owner) : m_pOwner(owner) {}

void zqXDtd_C::report(const zqString_C& message)
{
    m_strMessage = message;
    m_pOwner->appendLog(m_strMessage.c_str());
    m_bFailed = true;
}

// The table ends at a row with a null tag. Run it on an empty object: the second pass starts at
// m_pTags and pairs records with rows from there.
bool zqXDtd_C::build(const zqXDtdEntry_S* table)
{
    if (!table)
        return true;
    zqStrPool_C* pool = m_pOwner->getPool();
    for (const zqXDtdEntry_S* row = table; row->tag; ++row)
    {
        // Neither the link nor the list heads and counters are set here, so the code relies on
        // allocNode returning zeroed memory.
        auto* tag = static_cast<zqXDtdTag_S*>(m_pOwner->allocNode(sizeof(zqXDtdTag_S)));
        if (!tag)
        {
            m_bFailed = true;
            continue;
        }
        tag->name = pool->intern(row->tag);
        tag->textAllowed = row->textAllowed;
        // Top level until addParents links a first parent.
        tag->topLevel = 1;
        if (m_pLastTag)
            m_pLastTag->next = tag;
        else
            m_pTags = tag;
        m_pLastTag = tag;
        ++m_nTagCount;
    }
    zqXDtdTag_S* tag = m_pTags;
    for (const zqXDtdEntry_S* row = table; row->tag && tag; ++row)
    {
        // Rows and records advance together, but a record only on a match. If B of A, B, C got no
        // record, row B meets record C and is skipped, and row C then matches it.
        if (!sameText(tag->name, row->tag))
            continue; // its record could not be made
        if (row->parentCount != 0)
            addParents(tag, *row);
        if (row->attributeCount != 0)
            addAttributes(tag, *row);
        tag = tag->next;
    }
    return !m_bFailed;
}

// A wrong count rejects the whole list before anything is linked. An unknown parent is reported
// and passed over, and the remaining ones are still linked.
bool zqXDtd_C::addParents(zqXDtdTag_S* tag, const zqXDtdEntry_S& row)
{
    Parts_S parts(row.parents, L":");
    if (parts.count != row.parentCount)
    {
        zqString_C message;
        message.format(L"Error: (DTD table) parent no (%d), and list (%s) are not consistent in tag (%s)\n",
                       row.parentCount, parts.text.c_str(), row.tag);
        report(message);
        return false;
    }
    bool ok = true;
    zqXDtdLink_S* last = nullptr;
    for (int i = 0; i < parts.count; ++i)
    {
        // findTag is const for the queries' sake; the record itself is this object's own and may
        // be changed.
        zqXDtdTag_S* parent = const_cast<zqXDtdTag_S*>(findTag(parts.tokens[i]));
        if (!parent)
        {
            zqString_C message;
            message.format(L"Error: (DTD table) can not find the parent tag (%s) of tag (%s)\n",
                           parts.tokens[i], row.tag);
            report(message);
            ok = false;
            continue;
        }
        auto* link = static_cast<zqXDtdLink_S*>(m_pOwner->allocNode(sizeof(zqXDtdLink_S)));
        if (!link)
            continue;
        link->tag = parent;
        if (last)
            last->next = link;
        else
            tag->parents = link;
        last = link;
        ++tag->parentCount;
        tag->topLevel = 0;
    }
    return ok;
}

bool zqXDtd_C::addAttributes(zqXDtdTag_S* tag, const zqXDtdEntry_S& row)
{
    Parts_S parts(row.attributes, L";");
    if (parts.count != row.attributeCount)
    {
        zqString_C message;
        message.format(
            L"Error: (DTD table) attribute no (%d), and list (%s) are not consistent in tag (%s)\n",
            row.attributeCount, parts.text.c_str(), row.tag);
        report(message);
        return false;
    }
    bool ok = true;
    // Does not stop at a bad declaration, so one run logs all of them.
    for (int i = 0; i < parts.count; ++i)
        if (!parseAttribute(tag, parts.tokens[i]))
            ok = false;
    return ok;
}

// Splits name, type letter and values: "align:O:left:right" gives the name align, type xattrO and
// two values. "align" alone or "align:OO" has no one-letter type and is an error.
bool zqXDtd_C::parseAttribute(zqXDtdTag_S* tag, const wchar_t* declaration)
{
    Parts_S parts(declaration, L":");
    const short type =
        parts.count >= 2 && std::wcslen(parts.tokens[1]) == 1 ? typeCode(parts.tokens[1][0]) : 0;
    if (type == 0)
    {
        zqString_C message(L"Error: (DTD table), wrong attribute data (");
        message.append(declaration);
        message.append(L").\n");
        // Logged directly instead of through report, so m_strMessage keeps its previous text.
        m_pOwner->appendLog(message.c_str());
        m_bFailed = true;
        return false;
    }
    auto* attr = static_cast<zqXDtdAttr_S*>(m_pOwner->allocNode(sizeof(zqXDtdAttr_S)));
    if (!attr)
        return true;
    zqStrPool_C* pool = m_pOwner->getPool();
    attr->name = pool->intern(parts.tokens[0]);
    attr->type = type;
    // Only these two types keep values; further parts after another type letter are ignored.
    if (type == xattrF || type == xattrO)
    {
        zqXDtdValue_S* last = nullptr;
        for (int i = 2; i < parts.count; ++i)
        {
            auto* value = static_cast<zqXDtdValue_S*>(m_pOwner->allocNode(sizeof(zqXDtdValue_S)));
            if (!value)
                continue;
            value->value = pool->intern(parts.tokens[i]);
            if (last)
                last->next = value;
            else
                attr->values = value;
            last = value;
            ++attr->valueCount;
        }
    }
    // Walking the address of each link handles an empty list without a special case and keeps the
    // declared order.
    zqXDtdAttr_S** tail = &tag->attributes;
    while (*tail)
        tail = &(*tail)->next;
    *tail = attr;
    ++tag->attributeCount;
    return true;
}

// With duplicate names the first record in table order wins.
const zqXDtdTag_S* zqXDtd_C::findTag(const wchar_t* name) const
{
    for (const zqXDtdTag_S* t = m_pTags; t; t = t->next)
        if (sameText(t->name, name))
            return t;
    return nullptr;
}

// At depth 0 the parent is ignored and only tags without linked parents pass. Deeper down the
// direct parent must be among the linked ones, so a tag with none is refused there.
bool zqXDtd_C::isValidElement(const wchar_t* tag, const wchar_t* parentTag, int depth) const
{
    const zqXDtdTag_S* entry = findTag(tag);
    if (!entry)
        return false;
    if (depth == 0)
        return entry->topLevel != 0;
    if (!parentTag)
        return false;
    for (const zqXDtdLink_S* link = entry->parents; link; link = link->next)
        if (sameText(link->tag->name, parentTag))
            return true;
    return false;
}

bool zqXDtd_C::isValidAttribute(const wchar_t* tag, const wchar_t* attribute, const wchar_t*) const
{
    const zqXDtdTag_S* entry = findTag(tag);
    if (!entry)
        return false;
    // Every type accepts every value: the value lists are kept but never consulted.
    for (const zqXDtdAttr_S* a = entry->attributes; a; a = a->next)
        if (sameText(a->name, attribute))
            return true;
    return false;
}

// An unknown tag gives false, just like a known one that takes no text.
bool zqXDtd_C::allowsText(const wchar_t* tag) const
{
    const zqXDtdTag_S* entry = findTag(tag);
    return entry && entry->textAllowed != 0;
}
