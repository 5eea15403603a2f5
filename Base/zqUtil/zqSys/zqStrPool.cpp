/*
 * Copies texts into arena blocks, each behind a header with its hash and its link in the index.
 * intern answers empty texts with one shared constant, duplicates oversized ones outside the
 * blocks, and otherwise searches the index before newEntry takes space for a new copy. The blocks
 * form a list with the newest at its head. The pool owns blocks, index and oversized copies until
 * its destructor runs.
 */
#include "zqStrPool.h"

#include "zqAssert.h"
#include "zqHashTable.h"
#include "zqPoolBlock.h"
#include "zqStrFuncs.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace
{
constexpr size_t kLaterBlockBytes = 4096;
constexpr uint32_t kIndexBuckets = 512;
const wchar_t kEmptyText[1] = {0};

// An entry in a block: this header, then the text and its terminator.
struct EntryHeader_S
{
    // Computed once; itemHash and keyMatch read it instead of walking the text again.
    uint32_t hash;
    EntryHeader_S* next;
};

struct LookupKey_S
{
    const wchar_t* text;
    uint32_t hash;
};

const wchar_t* entryText(const EntryHeader_S* e)
{
    return reinterpret_cast<const wchar_t*>(reinterpret_cast<const unsigned char*>(e) +
                                            sizeof(EntryHeader_S));
}

uint32_t itemHash(const void* item)
{
    return static_cast<const EntryHeader_S*>(item)->hash;
}

uint32_t keyHash(const void* key)
{
    return static_cast<const LookupKey_S*>(key)->hash;
}

bool keyMatch(const void* item, const void* key)
{
    const auto* e = static_cast<const EntryHeader_S*>(item);
    const auto* k = static_cast<const LookupKey_S*>(key);
    // Unequal hashes settle it without reading the text, but equal ones need the full comparison
    // because different texts can collide.
    return e->hash == k->hash && std::wcscmp(entryText(e), k->text) == 0;
}

void* getNext(const void* item)
{
    return static_cast<const EntryHeader_S*>(item)->next;
}

void setNext(void* item, void* next)
{
    static_cast<EntryHeader_S*>(item)->next = static_cast<EntryHeader_S*>(next);
}
} // namespace

// Order counts: "ab" gives 97 x 9 + 98 = 971, "ba" gives 98 x 9 + 97 = 979.
uint32_t strPoolHash(const wchar_t* text, int length)
{
    uint32_t h = 0;
    for (int i = 0; i < length; ++i)
        h = h * 9u + static_cast<uint32_t>(text[i]);
    return h;
}

// With a 16-byte header and a 4-byte wchar_t, 3 characters take 16 + 4 x 4 = 32 bytes.
size_t zqStrPool_C::entryBytes(int length)
{
    return sizeof(EntryHeader_S) + (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
}

zqStrPool_C::zqStrPool_C(size_t firstBlockSize)
{
    auto* block = new (std::nothrow) zqPoolBlock_C(firstBlockSize);
    ZQ_ASSERT(block && block->isValid());
    m_pBlocks = block;
    m_nAllocatedBytes = firstBlockSize;
    m_pIndex = std::make_unique<zqHashTable_C>(itemHash, keyHash, keyMatch, getNext, setNext, kIndexBuckets);
}

zqStrPool_C::~zqStrPool_C()
{
    while (m_pBlocks)
    {
        zqPoolBlock_C* next = m_pBlocks->next();
        delete m_pBlocks;
        m_pBlocks = next;
    }
    m_pIndex.reset();
    while (m_pOverflow)
    {
        Overflow_S* next = m_pOverflow->next;
        // The copy came from strDupW and goes back to the C heap, while its record was made with
        // new.
        memFree(m_pOverflow->copy);
        delete m_pOverflow;
        m_pOverflow = next;
    }
}

void zqStrPool_C::deletingDestructor()
{
    delete this;
}

bool zqStrPool_C::owns(const void* p) const
{
    if (p == kEmptyText)
        return true;
    for (const zqPoolBlock_C* b = m_pBlocks; b; b = b->next())
        if (b->contains(p))
            return true;
    return false;
}

const wchar_t* zqStrPool_C::intern(const wchar_t* text)
{
    if (!text || !*text)
        return kEmptyText;
    const int length = strLenW(text);
    // Compares with the total size of the newest block, not with what remains in it: a text that
    // merely finds too little space left is still pooled, in a fresh block if need be.
    if (m_pBlocks->size() < entryBytes(length))
    {
        auto* record = new (std::nothrow) Overflow_S{strDupW(text), m_pOverflow};
        if (!record || !record->copy)
        {
            delete record;
            return kEmptyText;
        }
        m_pOverflow = record;
        return record->copy;
    }
    if (owns(text))
        return text;
    const uint32_t hash = strPoolHash(text, length);
    const LookupKey_S key{text, hash};
    if (const void* found = m_pIndex->find(&key))
        return entryText(static_cast<const EntryHeader_S*>(found));
    return newEntry(length, text, hash);
}

// Does not look for an equal text, so the index has to be searched first or one text would get two
// pointers. The hash must be the text's strPoolHash, or later lookups miss the entry.
const wchar_t* zqStrPool_C::newEntry(int length, const wchar_t* text, uint32_t hash)
{
    const size_t bytes = entryBytes(length);
    // Rounded as alloc rounds, so m_nUsedBytes counts what the block really gave up.
    const size_t rounded = (bytes + kPoolAlign - 1) / kPoolAlign * kPoolAlign;
    void* chunk = nullptr;
    for (zqPoolBlock_C* b = m_pBlocks; b && !chunk; b = b->next())
        chunk = b->alloc(bytes);
    if (!chunk)
    {
        // A text larger than a later block (possible when the first block was the larger)
        // gets a block of its own size rather than being lost.
        const size_t size = rounded > kLaterBlockBytes ? rounded : kLaterBlockBytes;
        auto* block = new (std::nothrow) zqPoolBlock_C(size);
        if (!block || !block->isValid())
        {
            delete block;
            return kEmptyText;
        }
        // At the head, the new block becomes the one intern measures sizes against.
        block->setNext(m_pBlocks);
        m_pBlocks = block;
        m_nAllocatedBytes += size;
        chunk = block->alloc(bytes);
    }
    if (!chunk)
        return kEmptyText;
    m_nUsedBytes += rounded;
    auto* entry = static_cast<EntryHeader_S*>(chunk);
    entry->hash = hash;
    entry->next = nullptr;
    auto* copy = const_cast<wchar_t*>(entryText(entry));
    std::wmemcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    // Comes last because itemHash and keyMatch read the hash and text filled in above.
    m_pIndex->insert(entry);
    return copy;
}
