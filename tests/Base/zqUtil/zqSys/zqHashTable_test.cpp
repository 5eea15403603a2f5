/*
 * Tests a hash table that chains caller-owned items, then a pool that interns wide strings in
 * blocks. The table reaches the items only through five callbacks for hashing, matching and
 * linking, so an item must stay at its address while it is linked. The pool tests compare
 * pointers, because equal pooled texts share one address, and use entryBytes to pick lengths that
 * do or do not fit a block.
 */
#include "zqHashTable.h"
#include "zqStrPool.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace
{
// The link is stored in the item itself, so an item can sit in one chain at a time.
struct Item
{
    uint32_t key;
    Item* next;
};

// The key is its own hash, which lets a test choose the bucket through the key.
uint32_t itemHash(const void* item)
{
    return static_cast<const Item*>(item)->key;
}

// Must agree with itemHash for equal keys, or a lookup would search another chain than the one
// insert used.
uint32_t keyHash(const void* key)
{
    return *static_cast<const uint32_t*>(key);
}

bool keyMatch(const void* item, const void* key)
{
    return static_cast<const Item*>(item)->key == *static_cast<const uint32_t*>(key);
}

void* getNext(const void* item)
{
    return static_cast<const Item*>(item)->next;
}

void setNext(void* item, void* next)
{
    static_cast<Item*>(item)->next = static_cast<Item*>(next);
}
} // namespace

TEST(zqHashTable, RehashesAtTheGrowthLimitAndKeepsEveryItem)
{
    zqHashTable_C table(itemHash, keyHash, keyMatch, getNext, setNext, 512);
    // Four items per bucket: 512 x 4 = 2048, and 1024 x 4 = 4096 after the doubling.
    EXPECT_EQ(table.growLimit(), 2048u);
    // Sized once and not resized later, since the table keeps the addresses of these elements.
    std::vector<Item> items(3000);
    for (uint32_t i = 0; i < 2048; ++i)
    {
        items[i].key = i * 7919u;
        table.insert(&items[i]);
    }
    EXPECT_EQ(table.bucketCount(), 512u);
    items[2048].key = 2048 * 7919u;
    table.insert(&items[2048]); // the 2049th insertion
    EXPECT_EQ(table.bucketCount(), 1024u);
    EXPECT_EQ(table.growLimit(), 4096u);
    for (uint32_t i = 0; i <= 2048; ++i)
    {
        const uint32_t key = i * 7919u;
        ASSERT_EQ(table.find(&key), &items[i]) << i;
    }
    // Not a multiple of 7919, so this key was not inserted.
    const uint32_t missing = 3;
    EXPECT_EQ(table.find(&missing), nullptr);
}

TEST(zqHashTable, UnlinkingKeepsTheChainAndTheCount)
{
    zqHashTable_C table(itemHash, keyHash, keyMatch, getNext, setNext, 4);
    // Keys 1, 5 and 9 share bucket 1.
    Item a{1, nullptr}, b{5, nullptr}, c{9, nullptr};
    table.insert(&a);
    table.insert(&b);
    table.insert(&c);
    const uint32_t key5 = 5;
    // The true argument also unlinks the item found. b went in between a and c, so its neighbours
    // have to be joined.
    EXPECT_EQ(table.find(&key5, true), &b);
    EXPECT_EQ(table.find(&key5), nullptr);
    const uint32_t key1 = 1, key9 = 9;
    EXPECT_EQ(table.find(&key1), &a);
    EXPECT_EQ(table.find(&key9), &c);
    // Still 3 after the unlinking find: this count is not the number of items linked now.
    EXPECT_EQ(table.count(), 3u);

    EXPECT_TRUE(table.remove(&c));
    EXPECT_FALSE(table.remove(&c));
    EXPECT_EQ(table.find(&key9), nullptr);
    EXPECT_EQ(table.find(&key1), &a);
    // Shares key 1 with a but was not inserted, which shows that remove goes by address and not by
    // key.
    Item stranger{1, nullptr};
    EXPECT_FALSE(table.remove(&stranger));
}

TEST(zqStrPool, InternsShortTextsOnceAndCopiesOversizedOnes)
{
    zqStrPool_C pool(1024);
    EXPECT_EQ(pool.allocatedBytes(), 1024u);
    const std::wstring a1 = L"Start/Finish";
    const std::wstring a2 = L"Start/Finish";
    const wchar_t* p1 = pool.intern(a1.c_str());
    const wchar_t* p2 = pool.intern(a2.c_str());
    EXPECT_EQ(p1, p2);
    EXPECT_NE(p1, a1.c_str());
    EXPECT_TRUE(pool.owns(p1));
    EXPECT_EQ(pool.intern(p1), p1);
    EXPECT_NE(pool.intern(L"start/finish"), p1); // case-sensitive
    // 12 is the length of "Start/Finish". Two texts are pooled by now, so one entry is a lower
    // bound only.
    const size_t entry = zqStrPool_C::entryBytes(12);
    EXPECT_EQ(pool.usedBytes() % sizeof(void*), 0u);
    EXPECT_GE(pool.usedBytes(), entry);

    const wchar_t* empty = pool.intern(L"");
    EXPECT_EQ(pool.intern(nullptr), empty);
    EXPECT_STREQ(empty, L"");
    EXPECT_TRUE(pool.owns(empty));

    // Too long for the 1024-byte block, so each call returns a separate copy that the pool does
    // not own.
    const std::wstring big(600, L'x');
    ASSERT_GT(zqStrPool_C::entryBytes(600), 1024u);
    const wchar_t* o1 = pool.intern(big.c_str());
    const wchar_t* o2 = pool.intern(big.c_str());
    EXPECT_NE(o1, o2);
    EXPECT_EQ(big, o1);
    EXPECT_EQ(big, o2);
    EXPECT_FALSE(pool.owns(o1));
}

TEST(zqStrPool, AddsBlocksAsItFills)
{
    zqStrPool_C pool(1024);
    std::vector<const wchar_t*> pooled;
    for (int i = 0; i < 200; ++i)
        pooled.push_back(pool.intern((L"channel " + std::to_wstring(i)).c_str()));
    EXPECT_GT(pool.allocatedBytes(), 1024u);
    // Beyond the first block, memory grows in multiples of 4096 bytes.
    EXPECT_EQ((pool.allocatedBytes() - 1024) % 4096, 0u);
    EXPECT_LE(pool.usedBytes(), pool.allocatedBytes());
    for (int i = 0; i < 200; ++i)
    {
        const std::wstring text = L"channel " + std::to_wstring(i);
        // New blocks must not move old entries: the same address and text come back.
        ASSERT_EQ(pool.intern(text.c_str()), pooled[i]);
        ASSERT_EQ(text, pooled[i]);
    }
}

TEST(zqStrPool, ATextLargerThanALaterBlockIsStillPooled)
{
    zqStrPool_C pool(8192);
    const std::wstring first(1500, L'a');
    const std::wstring second(1500, L'b');
    // Two entries above 4096 bytes cannot share the 8192-byte first block, and the second would
    // not fit a 4096-byte one either.
    ASSERT_GT(zqStrPool_C::entryBytes(1500), 4096u);
    const wchar_t* p1 = pool.intern(first.c_str());
    const wchar_t* p2 = pool.intern(second.c_str()); // the first block has no room left
    EXPECT_EQ(second, p2);
    EXPECT_TRUE(pool.owns(p2));
    EXPECT_EQ(pool.intern(second.c_str()), p2);
    EXPECT_EQ(pool.intern(first.c_str()), p1);
}

TEST(zqStrPool, HashIsNineTimesPlusCharacter)
{
    EXPECT_EQ(strPoolHash(L"ab", 2), 97u * 9u + 98u);
    EXPECT_EQ(strPoolHash(L"", 0), 0u);
    const std::wstring longText(100, L'\u00e9');
    // A hundred steps overflow 32 bits, so the unsigned wrap-around is part of the expected hash.
    uint32_t h = 0;
    for (wchar_t c : longText)
        h = h * 9u + static_cast<uint32_t>(c);
    EXPECT_EQ(strPoolHash(longText.c_str(), 100), h);
}
