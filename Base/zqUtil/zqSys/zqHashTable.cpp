/*
 * Chains caller-owned items in buckets chosen by hash modulo bucket count, and reaches their links
 * only through the callbacks. An item's hash has to equal the hash of its key and stay unchanged
 * while it is in the table, since find, remove and rehash each work out the bucket anew. Only the
 * bucket array belongs to the table.
 */
#include "zqHashTable.h"

#include "zqAssert.h"

#include <cstdlib>

zqHashTable_C::zqHashTable_C(ItemHashFn itemHash, KeyHashFn keyHash, KeyMatchFn keyMatch, GetNextFn getNext,
                             SetNextFn setNext, uint32_t bucketCount)
    : m_fnItemHash(itemHash), m_fnKeyHash(keyHash), m_fnKeyMatch(keyMatch), m_fnGetNext(getNext),
      m_fnSetNext(setNext)
{
    ZQ_ASSERT(itemHash && keyHash && keyMatch && getNext && setNext);
    // At least one bucket keeps the modulo defined.
    m_nBucketCount = bucketCount ? bucketCount : 1;
    m_nGrowLimit = 4 * m_nBucketCount;
    m_ppBuckets = static_cast<void**>(std::calloc(m_nBucketCount, sizeof(void*)));
    // A table without buckets could neither find nor insert anything.
    ZQ_ASSERT(m_ppBuckets);
}

zqHashTable_C::~zqHashTable_C()
{
    std::free(m_ppBuckets);
}

void* zqHashTable_C::find(const void* key, bool unlink)
{
    void** link = &m_ppBuckets[m_fnKeyHash(key) % m_nBucketCount];
    void* prev = nullptr;
    for (void* item = *link; item; prev = item, item = m_fnGetNext(item))
    {
        if (!m_fnKeyMatch(item, key))
            continue;
        if (unlink)
        {
            if (prev)
                m_fnSetNext(prev, m_fnGetNext(item));
            else
                *link = m_fnGetNext(item);
            // The item leaves without a stale link into its old chain.
            m_fnSetNext(item, nullptr);
        }
        return item;
    }
    return nullptr;
}

void zqHashTable_C::insert(void* item)
{
    if (!item)
        return;
    // With 10 buckets the 41st insertion triggers the doubling.
    if (m_nCount >= m_nGrowLimit)
        rehash();
    void** bucket = &m_ppBuckets[m_fnItemHash(item) % m_nBucketCount];
    // New items go to the head without a check for duplicates, so of equal keys find meets the
    // latest insertion first, until a rehash turns the chain round.
    m_fnSetNext(item, *bucket);
    *bucket = item;
    ++m_nCount;
}

bool zqHashTable_C::remove(void* item)
{
    if (!item)
        return false;
    void** bucket = &m_ppBuckets[m_fnItemHash(item) % m_nBucketCount];
    void* prev = nullptr;
    for (void* cur = *bucket; cur; prev = cur, cur = m_fnGetNext(cur))
    {
        if (cur != item)
            continue;
        if (prev)
            m_fnSetNext(prev, m_fnGetNext(cur));
        else
            *bucket = m_fnGetNext(cur);
        m_fnSetNext(cur, nullptr);
        return true;
    }
    return false;
}

void zqHashTable_C::rehash()
{
    // Doubling can wrap (0x80000000 gives 0); the check below treats that like a failed
    // allocation.
    const uint32_t newCount = m_nBucketCount * 2;
    auto** buckets = static_cast<void**>(std::calloc(newCount, sizeof(void*)));
    // Out of memory the table stays as it is: longer chains, still correct.
    if (!buckets || newCount <= m_nBucketCount)
    {
        std::free(buckets);
        // Keeps later insertions from retrying the allocation.
        m_nGrowLimit = UINT32_MAX;
        return;
    }
    for (uint32_t b = 0; b < m_nBucketCount; ++b)
    {
        void* item = m_ppBuckets[b];
        while (item)
        {
            // Saved first, because relinking overwrites the item's link.
            void* next = m_fnGetNext(item);
            void** bucket = &buckets[m_fnItemHash(item) % newCount];
            m_fnSetNext(item, *bucket);
            *bucket = item;
            item = next;
        }
    }
    std::free(m_ppBuckets);
    m_ppBuckets = buckets;
    m_nBucketCount = newCount;
    m_nGrowLimit = 4 * newCount;
}
