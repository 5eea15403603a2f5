/*
 * Tests the project objects (types, fields, points of interest and values) against a real database
 * file in a temporary directory. Objects are created through an open document, changed through
 * their setters, and reach the file on flush or when the document is closed. Several tests read or
 * alter the rows directly by SQL, which shows what was stored and whether a setter caused a write.
 * A small separate test covers the file time conversion, which needs no document.
 */
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlLine.h"
#include "hxlMap.h"
#include "hxlPOI.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"

#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqString.h"

#include "LapTimer/project/SqlRows.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Gives each test a fresh document on its own file. The document receives the address of log, so
// log is declared before it and is destroyed after it. db is a plain pointer obtained from doc and
// must not be used once doc is reset.
struct hxlObjectsTest : ::testing::Test
{
    void SetUp() override
    {
        path = testenv::makeTempDir("hxlobj") + "/obuser.poi";
        doc = std::make_unique<hxlDoc_C>(&log);
        ASSERT_TRUE(doc->openDb(plat::utf8ToWide(path).c_str()));
        db = doc->getDb();
    }
    std::vector<hxlType_C*> types(hxlType_C* parent)
    {
        utList_C list;
        hxlListTypes(doc.get(), list, parent);
        std::vector<hxlType_C*> out;
        // getNext returns the current item and moves pos on, so the loop ends when pos becomes
        // null. The order of the list is kept, since the tests compare it.
        for (utListNode_S* pos = list.headPosition(); pos;)
            out.push_back(static_cast<hxlType_C*>(list.getNext(pos)));
        return out;
    }

    std::string path;
    zqString_C log;
    std::unique_ptr<hxlDoc_C> doc;
    hxlDb_C* db = nullptr;
};
} // namespace

TEST(hxlFileTime, ConvertsUnixTimesBothWaysWithTheHighWordFirst)
{
    hxlFileTime_S t{};
    t.setUnixTime(1700000000, 123);
    // One second is 10,000,000 units and one millisecond 10,000, so a unit is 100 ns. The sum is
    // 17000000000000000 + 1230000 + 116444736000000000 = 133444736001230000.
    EXPECT_EQ(t.value(), 1700000000ULL * 10000000ULL + 123ULL * 10000ULL + 116444736000000000ULL);
    EXPECT_EQ(t.high, static_cast<uint32_t>(t.value() >> 32));
    int64_t seconds = 0;
    uint32_t ms = 0;
    EXPECT_TRUE(t.toUnixTime(&seconds, &ms));
    EXPECT_EQ(seconds, 1700000000);
    EXPECT_EQ(ms, 123u);
    int y, mo, d, h, mi, s;
    ASSERT_TRUE(t.toDateTime(&y, &mo, &d, &h, &mi, &s, 3600));
    // 2023-11-14 22:13:20 UTC, one hour later.
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2023, 11, 14, 23, 13, 20}));
}

TEST_F(hxlObjectsTest, PointsOfInterestNeedATypeAndSaveOnlyChanges)
{
    hxlType_C* type = hxlType_C::Create(doc.get(), L"Place Mark", L"pm.png", nullptr, nullptr, 9, true);
    ASSERT_TRUE(type);
    // A point of interest without a type is refused. The next one still gets id 1, so the refusal
    // uses up no id, and the type created earlier does not count either.
    EXPECT_EQ(hxlCreatePOI(doc.get(), L"x", nullptr, {1, 2}, {3, 4, 5}, nullptr, false), nullptr);
    hxlPOI_C* poi = hxlCreatePOI(doc.get(), L"Gate", type, {1, 2}, {3, 4, 5}, doc->getGlobalMap(), true);
    ASSERT_TRUE(poi);
    EXPECT_EQ(poi->getId(), 1u);
    EXPECT_EQ(poi->getType(), type);
    EXPECT_EQ(poi->getUserFlag(), 0x80);
    EXPECT_EQ(poi->m_nMapId, doc->getGlobalMap()->getId());
    // The row has to be in the file before the SQL below can change it.
    ASSERT_TRUE(db->flush());
    // A row changed behind the store's back shows whether a setter wrote.
    ASSERT_TRUE(sqlrows::exec(path, "UPDATE POI SET fName='outside' WHERE fID=1;"));
    // Setting the position it already has must not mark the object as changed. Otherwise the flush
    // would write the row again and replace 'outside' with "Gate".
    poi->setPosition({3, 4, 5});
    ASSERT_TRUE(db->flush());
    EXPECT_EQ(sqlrows::query(path, "SELECT fName FROM POI;")[0][0], "outside");
    // A real change, altitude 5 to 6, writes the whole row from memory, so the name goes back to
    // "Gate" as well.
    poi->setPosition({3, 4, 6});
    ASSERT_TRUE(db->flush());
    EXPECT_EQ(sqlrows::query(path, "SELECT fName, fAltitude FROM POI;")[0],
              (std::vector<std::string>{"Gate", "6.0"}));

    hxlLine_C* line = db->createLine(HXL_LINE, L"l", nullptr, nullptr, nullptr, nullptr, 0);
    hxlViaPoint_C* vp = db->createViaPoint(HXL_VP, L"v", nullptr, line, poi, nullptr, nullptr, 1);
    db->createViaPoint(HXL_VP, L"w", nullptr, line, nullptr, nullptr, nullptr, 2);
    utList_C list;
    // Two via points exist on the line, but only the first refers to this point of interest.
    EXPECT_EQ(poi->listReferringViaPoints(list), 1);
    EXPECT_EQ(list.headPosition()->item, vp);
}

TEST_F(hxlObjectsTest, TypesTakeTheirParentsKindAndKeepSiblingOrder)
{
    hxlType_C* tracks = hxlType_C::Create(doc.get(), L"Tracks", L"", nullptr, nullptr, 11, true);
    ASSERT_TRUE(tracks);
    // The flag combines the kind in its low bits with 0x80, which comes from the last argument:
    // 0x80 | 11 is 0x8b. Type c below is created with false and has plain 11.
    EXPECT_EQ(tracks->getUserFlag(), 0x80 | 11);
    hxlType_C* a = hxlType_C::Create(doc.get(), L"a", L"", tracks, nullptr, 0, true);
    hxlType_C* b = hxlType_C::Create(doc.get(), L"b", L"", tracks, nullptr, 0, true);
    hxlType_C* c = hxlType_C::Create(doc.get(), L"c", L"", tracks, nullptr, 0, false);
    ASSERT_TRUE(a && b && c);
    // Kind 0 was passed, so the 11 comes from the parent.
    EXPECT_EQ(a->getKind(), 11);
    EXPECT_EQ(c->getUserFlag(), 11);
    EXPECT_EQ(a->getParentType(), tracks);
    EXPECT_EQ(std::vector<int32_t>({a->m_nOrder, b->m_nOrder, c->m_nOrder}), std::vector<int32_t>({1, 2, 3}));
    // Inserting after b gives the new type order 3 and moves c from 3 to 4, while a and b keep
    // theirs.
    hxlType_C* n = hxlType_C::Create(doc.get(), L"new", L"", tracks, b, 0, true);
    ASSERT_TRUE(n);
    EXPECT_EQ(types(tracks), std::vector<hxlType_C*>({a, b, n, c}));
    EXPECT_EQ(std::vector<int32_t>({a->m_nOrder, b->m_nOrder, n->m_nOrder, c->m_nOrder}),
              std::vector<int32_t>({1, 2, 3, 4}));
    // A null parent lists the top level alone, without the children of "Tracks".
    EXPECT_EQ(types(nullptr), std::vector<hxlType_C*>({tracks}));
    EXPECT_EQ(hxlType_C::Create(doc.get(), nullptr, L"", nullptr, nullptr, 9, true), nullptr);
}

TEST_F(hxlObjectsTest, InsertingAfterSiblingsOfOldFilesRenumbersThemAll)
{
    hxlType_C* parent = hxlType_C::Create(doc.get(), L"p", L"", nullptr, nullptr, 9, true);
    hxlType_C* x = hxlType_C::Create(doc.get(), L"x", L"", parent, nullptr, 0, true);
    hxlType_C* y = hxlType_C::Create(doc.get(), L"y", L"", parent, nullptr, 0, true);
    // Both siblings now share order 0. Raising just the later ones by one would put the new type
    // and y both at 1, so the insertion has to number the whole group afresh from 1.
    x->setOrder(0, true);
    y->setOrder(0, true);
    hxlType_C* n = hxlType_C::Create(doc.get(), L"n", L"", parent, x, 0, true);
    EXPECT_EQ(std::vector<int32_t>({x->m_nOrder, n->m_nOrder, y->m_nOrder}), std::vector<int32_t>({1, 2, 3}));
}

TEST_F(hxlObjectsTest, FieldsChainOnTheirTypeAndValuesAreWrittenOnce)
{
    hxlType_C* base = hxlType_C::Create(doc.get(), L"User", L"", nullptr, nullptr, 9, true);
    hxlType_C* sub = hxlType_C::Create(doc.get(), L"Rider", L"", base, nullptr, 0, true);
    hxlValueDef_C* inherited = hxlValueDef_C::Create(doc.get(), L"id", base, 1, nullptr, false);
    hxlValueDef_C* first = hxlValueDef_C::Create(doc.get(), L"weight", sub, 1, nullptr, false);
    hxlValueDef_C* second = hxlValueDef_C::Create(doc.get(), L"height", sub, 1, nullptr, true);
    ASSERT_TRUE(inherited && first && second);
    // The fields form a linked list by id: the type holds the id of its first field and each field
    // the id of the next. Creating a second field has to extend the chain at its end, not replace
    // the first.
    EXPECT_EQ(sub->m_nValId, first->getId());
    EXPECT_EQ(first->m_nNextId, second->getId());
    EXPECT_EQ(second->getUserFlag(), 0x80);
    utList_C list;
    EXPECT_EQ(sub->listFields(list, false), 2);
    list.removeAll();
    // With true the parent type's fields are included and come first: one from base, then two from
    // sub.
    EXPECT_EQ(sub->listFields(list, true), 3);
    EXPECT_EQ(list.headPosition()->item, inherited);
    EXPECT_EQ(hxlValueDef_C::Create(doc.get(), L"x", nullptr, 1, nullptr, false), nullptr);

    hxlPOI_C* rider = hxlCreatePOI(doc.get(), L"Ann", sub, {0, 0}, {0, 0, 0}, nullptr, false);
    ASSERT_TRUE(rider);
    EXPECT_EQ(first->findValueOfPOI(rider), nullptr);
    // A null text is refused, so the field still has no value for this rider.
    EXPECT_EQ(hxlCreateValue(doc.get(), nullptr, rider, first), nullptr);
    hxlValue_C* value = hxlCreateValue(doc.get(), L"61.5", rider, first);
    ASSERT_TRUE(value);
    EXPECT_EQ(first->findValueOfPOI(rider), value);
    EXPECT_EQ(second->findValueOfPOI(rider), nullptr);
    ASSERT_TRUE(db->flush());
    ASSERT_TRUE(sqlrows::exec(path, "UPDATE Val SET fValue='outside';"));
    // The same text again must not write the row, or 'outside' would be lost.
    value->setText(L"61.5");
    ASSERT_TRUE(db->flush());
    EXPECT_EQ(sqlrows::query(path, "SELECT fValue FROM Val;")[0][0], "outside");
    value->setText(L"62");
    // No flush precedes this, so the query shows that closing the document stores the pending text
    // "62".
    doc.reset();
    // The start is the rider, id 1, and the end is the weight field, id 2, because the inherited
    // field was created first and took id 1. Ids are counted separately for each sort of object.
    EXPECT_EQ(sqlrows::query(path, "SELECT fStartType, fStartID, fEndType, fEndID, fValue FROM Val;")[0],
              (std::vector<std::string>{"9", "1", "4", "2", "62"}));
}

TEST_F(hxlObjectsTest, NothingIsCreatedWithoutAnOpenDocument)
{
    zqString_C otherLog;
    hxlDoc_C closed(&otherLog);
    utList_C list;
    EXPECT_EQ(hxlListTypes(&closed, list, nullptr), 0);
    EXPECT_EQ(hxlType_C::Create(&closed, L"t", L"", nullptr, nullptr, 9, true), nullptr);
    // Comes from the open document, so the type is valid and a null result below is due to the
    // closed document, not to a missing type.
    hxlType_C* type = hxlType_C::Create(doc.get(), L"t", L"", nullptr, nullptr, 9, true);
    EXPECT_EQ(hxlCreatePOI(&closed, L"p", type, {0, 0}, {0, 0, 0}, nullptr, false), nullptr);
    EXPECT_EQ(hxlCreateValue(&closed, L"v", type, nullptr), nullptr);
}
