/*
 * Checks the small memory helpers and the containers beside them: a pool of equally sized zeroed
 * items, a single block that hands out chunks of varying size, a linked list and a growing integer
 * array. The list stores the pointers it is given rather than the values, so the tests keep the
 * values alive for as long as they use the list.
 */
#include "utList.h"
#include "zqFixedPool.h"
#include "zqIntArray.h"
#include "zqPoolBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

TEST(zqFixedPool, SizesRoundToWordsAndWholeSixtyFours)
{
    // The item size is rounded up to whole words. The item count goes to the next multiple of 64
    // strictly above it, so 63 becomes 64 but 64 becomes 128. One block already exists before
    // anything is allocated.
    struct Case
    {
        size_t itemSize;
        int items;
        size_t expectedItemSize;
        int expectedItems;
    } cases[] = {
        {12, 64, 16, 128}, // a word is 8 bytes here: 12 rounds to 16
        {1, 1, sizeof(void*), 64}, {1, 0, sizeof(void*), 64},
        {24, 63, 24, 64},          {sizeof(utListNode_S), 64, sizeof(utListNode_S), 128},
    };
    for (const auto& c : cases)
    {
        zqFixedPool_C pool(c.itemSize, c.items);
        EXPECT_EQ(pool.itemSize(), c.expectedItemSize) << c.itemSize;
        EXPECT_EQ(pool.itemsPerBlock(), c.expectedItems) << c.items;
        EXPECT_EQ(pool.blockBytes(), c.expectedItemSize * static_cast<size_t>(c.expectedItems));
        EXPECT_EQ(pool.blockCount(), 1);
    }
}

TEST(zqFixedPool, FreedItemComesBackZeroAndBlocksAreAddedWhenFull)
{
    zqFixedPool_C pool(40, 1);
    auto* item = static_cast<unsigned char*>(pool.alloc());
    std::memset(item, 0xAB, 40);
    pool.free(item);
    auto* again = static_cast<unsigned char*>(pool.alloc());
    // The freed item is the next one handed out, at the same address, and all 40 bytes that were
    // overwritten must read as zero again.
    EXPECT_EQ(again, item);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(again[i], 0) << i;

    std::set<void*> seen{again};
    // Counting starts at 1 because the item above is still in use. Together they make 192 items,
    // exactly three blocks of 64, so one more allocation needs a fourth.
    for (int i = 1; i < 64 * 3; ++i)
    {
        auto* p = static_cast<unsigned char*>(pool.alloc());
        ASSERT_TRUE(seen.insert(p).second);
        for (int b = 0; b < 40; ++b)
            ASSERT_EQ(p[b], 0);
        // Writing to every item makes an overlap visible: a later item sharing these bytes would
        // not read as zero.
        std::memset(p, 0x5A, 40);
    }
    EXPECT_EQ(pool.blockCount(), 3);
    pool.alloc();
    EXPECT_EQ(pool.blockCount(), 4);
}

TEST(zqPoolBlock, HandsOutWordRoundedChunksUntilFull)
{
    zqPoolBlock_C block(64);
    auto* a = static_cast<unsigned char*>(block.alloc(1));
    auto* b = static_cast<unsigned char*>(block.alloc(9));
    EXPECT_EQ(b - a, static_cast<long>(kPoolAlign));
    // One byte takes one unit of kPoolAlign and nine bytes take two, which leaves 64 minus three
    // units.
    EXPECT_EQ(block.remaining(), 64 - kPoolAlign - 2 * kPoolAlign);
    EXPECT_TRUE(block.contains(a + 63));
    EXPECT_FALSE(block.contains(a + 64));
    // The block has a fixed size: a request that no longer fits returns null.
    EXPECT_EQ(block.alloc(64), nullptr);
}

TEST(utList, KeepsOrderAndReleasesEveryNodeAtOnce)
{
    utList_C list;
    EXPECT_EQ(list.popFront(), nullptr);
    EXPECT_EQ(list.count(), 0);

    std::vector<int> values(300);
    for (int i = 0; i < 300; ++i)
    {
        values[i] = i;
        // Both calls append at the tail, so mixing them must still give the order 0 to 299.
        ASSERT_NE(i % 2 ? list.pushBack(&values[i]) : list.addTail(&values[i]), nullptr);
    }
    EXPECT_EQ(list.count(), 300);
    int expected = 0;
    utListNode_S* pos = list.headPosition();
    // getNext returns the item at the position and moves the position on; a null item ends the
    // loop.
    while (void* item = list.getNext(pos))
        ASSERT_EQ(*static_cast<int*>(item), expected++);
    EXPECT_EQ(expected, 300);
    EXPECT_EQ(nodeNext(list.tailPosition()), nullptr);

    EXPECT_EQ(list.popFront(), &values[0]);
    EXPECT_EQ(list.popFront(), &values[1]);
    EXPECT_EQ(list.count(), 298);

    list.removeAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.headPosition(), nullptr);
    // The list must be usable again after removeAll, which released its nodes.
    list.pushBack(&values[7]);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.popFront(), &values[7]);
    EXPECT_EQ(list.popFront(), nullptr);
    EXPECT_EQ(list.tailPosition(), nullptr);
}

TEST(utList, NewNodeLinksNothing)
{
    utList_C list;
    int x = 1;
    // A new node counts at once although it is not reachable from the head. Here it is never
    // linked, so it has to be given back through freeNode.
    utListNode_S* node = list.newNode(&x, nullptr, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.headPosition(), nullptr);
    list.freeNode(node);
    EXPECT_EQ(list.count(), 0);
}

TEST(zqIntArray, GrowsToTwiceTheIndex)
{
    zqIntArray_C array(8);
    EXPECT_EQ(array.capacity(), 8);
    EXPECT_EQ(array.size(), 0);
    // Access through at extends the size to the index plus one, so index 3 gives a size of 4.
    array.at(3) = 33;
    EXPECT_EQ(array.size(), 4);
    // Index 8 is just past the capacity, which becomes 2 * 8 = 16. Old values are kept and skipped
    // slots read as zero.
    array.at(8) = 88;
    EXPECT_EQ(array.capacity(), 16);
    EXPECT_EQ(array.at(3), 33);
    EXPECT_EQ(array.at(5), 0);
    array.clear();
    EXPECT_EQ(array.size(), 0);
    // fill covers the whole capacity, not just the used part, so the size goes from 0 to 16.
    array.fill(-1);
    EXPECT_EQ(array.size(), 16);
    EXPECT_EQ(array.at(15), -1);

    zqIntArray_C empty;
    // Twice index 0 would still be 0, so an empty array has to grow to at least one slot.
    empty.at(0) = 5;
    EXPECT_EQ(empty.capacity(), 1);
    EXPECT_EQ(empty.at(0), 5);
}
