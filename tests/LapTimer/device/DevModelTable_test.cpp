/*
 * Checks the tables of logger models, one for each vendor, that are searched by vendor and id. A
 * search gives the first row with the id, or null when the vendor has no table or the table no
 * such row. Each row carries 16 capability bytes, and a row with id -1 closes the table. Code that
 * walks a table relies on that closing row, while a search must not return it.
 */
#include "DevModelTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

TEST(DevModelTable, FindModelEntryGivesFirstRowWithTheId)
{
    struct Case
    {
        int vendor;
        int id;
        const char* name; // null: no row
    };
    // The pair 3 and -1 matters: that table does have a row with id -1, but it only marks the end
    // and is not a model. Ids 0 to 20 exist for vendor 3, hence null for 21.
    const Case cases[] = {
        {5, 1, "PLV_2700Y"}, // not the later rows of the same id
        {5, 7, "PLV_K2900"}, {5, 13, "WN-K2400"}, {5, 22, "7500RR"}, {3, 0, "NKV"},
        {3, 20, "JF-430"},   {3, 19, "NKV_671C"}, {13, 1, "FJQs"},   {22, 1, "DVK_512A+"},
        {23, 0, "NKV_513G"}, {3, -1, nullptr},    {7, 0, nullptr},   {3, 21, nullptr},
        {23, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        const DevModelEntry_S* e = findModelEntry(c.vendor, c.id);
        if (!c.name)
        {
            EXPECT_EQ(e, nullptr) << c.vendor << "/" << c.id;
            continue;
        }
        ASSERT_NE(e, nullptr) << c.vendor << "/" << c.id;
        EXPECT_STREQ(e->name, c.name);
        EXPECT_EQ(e->id, c.id);
    }
}

TEST(DevModelTable, CapabilitiesOfTheModelsOthersSingleOut)
{
    // Collects the indexes of the bytes that are set. A missing row gives an empty set too, so an
    // expected empty set proves something only because the test above finds that row.
    auto caps = [](int vendor, int id) {
        std::set<int> s;
        const DevModelEntry_S* e = findModelEntry(vendor, id);
        for (int i = 0; e && i < 16; ++i)
            if (e->capability[i])
                s.insert(i);
        return s;
    };
    // Second dialect: the only row without the standard command set.
    EXPECT_EQ(caps(3, 19), (std::set<int>{0, 2, 3, 4, 6, 7}));
    // Download only: no byte at all.
    EXPECT_EQ(caps(5, 13), (std::set<int>{}));
    EXPECT_EQ(caps(5, 2), (std::set<int>{3, 4, 5, 7, 8, 9, 10, 12, 13}));
    EXPECT_EQ(caps(5, 22), (std::set<int>{2, 3, 4, 5, 7, 8, 10, 11, 13}));
    EXPECT_EQ(caps(3, 10), (std::set<int>{1, 2, 3, 6, 7, 13}));
    EXPECT_EQ(caps(13, 1), (std::set<int>{0, 3, 4, 5, 6, 7, 13}));
    EXPECT_TRUE(findModelEntry(5, 4)->has(kCapFiveHzSwitch));
    EXPECT_FALSE(findModelEntry(5, 10)->has(kCapBuzzer));
}

TEST(DevModelTable, TablesEndWithTheStandardRowAndLeaveTheLastBytesClear)
{
    const int vendors[] = {3, 5, 13, 22, 23};
    // Rows before the closing one, in the order of `vendors`; a new vendor needs an entry in both
    // arrays and a higher loop bound.
    const size_t rows[] = {21, 19, 2, 2, 1};
    for (size_t v = 0; v < 5; ++v)
    {
        const DevModelEntry_S* t = devModelTable(vendors[v]);
        ASSERT_NE(t, nullptr);
        size_t n = 0;
        // Only the id -1 row stops this walk, and n is then its index as well as the number of
        // models.
        for (; t[n].id != -1; ++n)
        {
            EXPECT_EQ(t[n].capability[14], 0);
            EXPECT_EQ(t[n].capability[15], 0);
        }
        EXPECT_EQ(n, rows[v]) << vendors[v];
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(t[n].capability[i], i == 13 ? 1 : 0);
    }
    EXPECT_EQ(devModelTable(17), nullptr);
}
