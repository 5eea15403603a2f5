#pragma once
// An intrusive chained hash table: items carry their own next link and are not owned. The
// caller supplies the hashing, matching and chain-link callbacks.

#include <cstdint>

class zqHashTable_C
{
public:
    using ItemHashFn = uint32_t (*)(const void* item);
    using KeyHashFn = uint32_t (*)(const void* key);
    using KeyMatchFn = bool (*)(const void* item, const void* key);
    using GetNextFn = void* (*)(const void* item);
    using SetNextFn = void (*)(void* item, void* next);

    zqHashTable_C(ItemHashFn itemHash, KeyHashFn keyHash, KeyMatchFn keyMatch, GetNextFn getNext,
                  SetNextFn setNext, uint32_t bucketCount);
    ~zqHashTable_C();
    zqHashTable_C(const zqHashTable_C&) = delete;
    zqHashTable_C& operator=(const zqHashTable_C&) = delete;

    // The first item of the key's bucket that matches; with unlink it leaves its chain.
    void* find(const void* key, bool unlink = false);
    // Doubles the buckets first once the insertions reach four per bucket.
    void insert(void* item);
    // Unlinks that very item; false when it is not in its bucket.
    bool remove(void* item);
    void rehash();

    uint32_t bucketCount() const { return m_nBucketCount; }
    uint32_t growLimit() const { return m_nGrowLimit; }
    // Insertions so far; unlinking does not lower it.
    uint32_t count() const { return m_nCount; }

private:
    uint32_t m_nBucketCount = 0;
    uint32_t m_nGrowLimit = 0;
    uint32_t m_nCount = 0;
    void** m_ppBuckets = nullptr;
    ItemHashFn m_fnItemHash;
    KeyHashFn m_fnKeyHash;
    KeyMatchFn m_fnKeyMatch;
    GetNextFn m_fnGetNext;
    SetNextFn m_fnSetNext;
};
