/*
 * Checks that looking up the track and user types and their fields is remembered while one project
 * is open. The search count of a cache is the evidence: a new name raises it, a repeated one does
 * not, and closing the project sets it to zero. The caches are reached through global functions,
 * so the later tests rely on the fixture to open and close a project around each.
 */
#include "SportFieldCache.h"

#include "LapTimer/sport/SportFixture.h"

#include <gtest/gtest.h>

TEST(SportFieldCacheNoProject, NothingIsCachedBeforeAProjectOpens)
{
    getHxlLib().CloseActiveProject(true);
    EXPECT_EQ(getTrackType(), nullptr);
    EXPECT_EQ(getTrackField(L"FieldNote"), nullptr);
    EXPECT_EQ(getUserField(L"UserName"), nullptr);
    // A lookup without a project does not count as a search.
    EXPECT_EQ(getTrackFieldCache().getSearchCount(), 0);
}

struct SportFieldCacheTest : sporttest::SportTest
{
};

TEST_F(SportFieldCacheTest, OneSearchPerNameAndLetterCaseMakesAnotherName)
{
    hxlValueDef_C* note = getTrackField(L"FieldNote");
    ASSERT_TRUE(note);
    EXPECT_EQ(getTrackField(L"FieldNote"), note);
    EXPECT_EQ(getTrackFieldCache().getSearchCount(), 1);

    hxlValueDef_C* lower = getTrackField(L"fieldnote");
    EXPECT_EQ(getTrackFieldCache().getSearchCount(), 2);
    EXPECT_EQ(getTrackField(L"fieldnote"), lower);
    EXPECT_EQ(getTrackFieldCache().getSearchCount(), 2);

    // The two caches keep their own types of their own kinds.
    ASSERT_TRUE(getUserType());
    EXPECT_NE(getUserType(), getTrackType());
    EXPECT_EQ(getUserType()->getKind(), hxlLib_C::kindPOI);
    EXPECT_EQ(getTrackType()->getKind(), hxlLib_C::kindLine);
    EXPECT_TRUE(getUserField(L"FieldNote"));
    // Both types have a field of this name, but each cache returns its own record.
    EXPECT_NE(getUserField(L"FieldNote"), note);
}

TEST_F(SportFieldCacheTest, ClosingTheProjectEmptiesTheCachesSoTheNextProjectUsesItsOwnRecords)
{
    hxlValueDef_C* first = getTrackField(L"FieldNote");
    ASSERT_TRUE(first);
    getUserField(L"UserName");

    getHxlLib().CloseActiveProject(true);
    EXPECT_EQ(getTrackFieldCache().getSearchCount(), 0);
    EXPECT_EQ(getUserFieldCache().getSearchCount(), 0);
    EXPECT_EQ(getTrackType(), nullptr);

    int err = 0;
    hxlDoc_C* second = getHxlLib().createProject(L"Other", &err);
    ASSERT_TRUE(second);
    hxlType_C* type = getTrackType();
    ASSERT_TRUE(type);
    // Comparing databases would expose a record kept from the closed project.
    EXPECT_EQ(type->getDb(), second->getDb());
    hxlValueDef_C* field = getTrackField(L"FieldNote");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getDb(), second->getDb());
    EXPECT_EQ(getTrackFieldCache().getSearchCount(), 1);
}
