#include "LapTimer/project/ProjectFixture.h"

#include "MoveWayPointUndo.h"
#include "UndoHost.h"
#include "UndoObj.h"
#include "hxlGpsLog.h"

#include "zqJsonValue.h"

using projtest::chain;
using projtest::positions;

namespace
{
struct FakeHost_C : UndoHost_V
{
    int zoom = 5;
    int waits = 0;
    int changes = 0;
    int getMapZoom() override { return zoom; }
    zqIntPoint_C geoToPixel(double lon, double lat) override
    {
        return zqIntPoint_C(static_cast<int32_t>(lon * 100), static_cast<int32_t>(lat * 100));
    }
    void beginWait() override { ++waits; }
    void endWait() override { --waits; }
    void lineChanged(hxlLine_C*) override { ++changes; }
};

struct CountingEntry_C : UndoObj_V
{
    explicit CountingEntry_C(int* alive) : m_pAlive(alive) { ++*m_pAlive; }
    ~CountingEntry_C() override { --*m_pAlive; }
    bool undo() override { return true; }
    bool redo() override { return true; }
    bool refersTo(const hxlDb_C*) const override { return false; }
    int* m_pAlive;
};

struct UndoTest : projtest::ProjectTest
{
    void SetUp() override
    {
        clearUndoHistory();
        ProjectTest::SetUp();
    }
    void TearDown() override
    {
        clearUndoHistory();
    }
    // Ten points; levels 0 5 -1 -1 5 -1 -1 5 -1 0, the fourth with a GPS record.
    hxlLine_C* track()
    {
        hxlLine_C* line = hxlCreateLine(doc.get(), L"track", type, nullptr, nullptr);
        const int levels[10] = {0, 5, -1, -1, 5, -1, -1, 5, -1, 0};
        for (int i = 0; i < 10; ++i)
        {
            hxlWayPoint_C* p = i == 3 ? hxlInsertWayPointWithGps(doc.get(), line, {0, 0},
                                                                 {8.0 + i * 1e-3, 47.0 + (i % 3) * 1e-4, 10},
                                                                 nullptr, nullptr, false, 0, 0, {},
                                                                 0x01DA0000u, 12345u, 77.5, 0, 0, 0)
                                      : add(line, 8.0 + i * 1e-3, 47.0 + (i % 3) * 1e-4);
            p->setLevel(levels[i]);
        }
        return line;
    }
    std::vector<int> levels(const hxlLine_C* line)
    {
        std::vector<int> out;
        for (hxlWayPoint_C* p : chain(line))
            out.push_back(p->getLevel());
        return out;
    }

    // The map the moves are made on.
    std::shared_ptr<FakeHost_C> map = std::make_shared<FakeHost_C>();
    FakeHost_C& host = *map;
};

bool returnedTrue(const CmdResult* r)
{
    const zqJsonObject* o = r->value.getObject();
    return r->code == 1 && o && o->size() == 1 && std::wstring(o->at(L"return")->getString()) == L"true";
}
} // namespace

TEST_F(UndoTest, MoveRemovesHiddenNeighboursAndUndoRedoRestoreTheChain)
{
    hxlLine_C* line = track();
    const auto original = positions(line);
    const std::vector<int> originalLevels = levels(line);
    hxlWayPoint_C* moved = chain(line)[4];

    ASSERT_TRUE(moveWayPointWithUndo(moved, zqGeoPoint_C(8.0045, 47.002, 11), doc.get(), map));
    EXPECT_EQ(std::vector<int32_t>({moved->m_nPosX, moved->m_nPosY}), std::vector<int32_t>({800, 4700}));
    // Points 3, 4 and 6, 7 were hidden at zoom 5 between the visible 2, 5 and 8.
    auto afterMove = original;
    afterMove[4] = {8.0045, 47.002};
    afterMove.erase(afterMove.begin() + 5, afterMove.begin() + 7);
    afterMove.erase(afterMove.begin() + 2, afterMove.begin() + 4);
    EXPECT_EQ(positions(line), afterMove);
    projtest::checkedChunks(line);
    EXPECT_EQ(undoHistorySize(), 1);
    EXPECT_EQ(host.changes, 1);

    EXPECT_TRUE(returnedTrue(undoLastAction()));
    EXPECT_EQ(positions(line), original);
    EXPECT_EQ(levels(line), originalLevels);
    EXPECT_EQ(moved->getAltitude(), 0.0);
    // The hidden point with a GPS record got it back.
    uint32_t high = 0, low = 0;
    double speed = 0;
    ASSERT_TRUE(chain(line)[3]->getGpsLog(&high, &low, &speed));
    EXPECT_EQ(std::vector<double>({double(high), double(low), speed}),
              std::vector<double>({double(0x01DA0000u), 12345.0, 77.5}));
    EXPECT_NEAR(line->getLength(), projtest::bruteLength(chain(line), 9), 1e-12);
    EXPECT_EQ(std::vector<int>({undoHistorySize(), redoHistorySize()}), std::vector<int>({0, 1}));

    EXPECT_TRUE(returnedTrue(redoLastAction()));
    EXPECT_EQ(positions(line), afterMove);
    EXPECT_TRUE(returnedTrue(undoLastAction()));
    EXPECT_EQ(positions(line), original);
    EXPECT_EQ(levels(line), originalLevels);
    projtest::checkedChunks(line);
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.changes, 4);

    // Nothing left to redo twice: the second redo reports nothing done.
    EXPECT_TRUE(returnedTrue(redoLastAction()));
    EXPECT_EQ(redoLastAction()->code, 0);
}

TEST_F(UndoTest, MovesAtTheStartAndWithVisibleNeighboursRemoveNothingThere)
{
    hxlLine_C* line = track();
    auto expected = positions(line);
    // The first point with every point shown: nothing goes.
    host.zoom = 18;
    ASSERT_TRUE(moveWayPointWithUndo(chain(line)[0], zqGeoPoint_C(7.99, 47.0, 0), doc.get(), map));
    expected[0] = {7.99, 47.0};
    EXPECT_EQ(positions(line), expected);
    // At zoom 5 the first point's next neighbour is shown: nothing goes either.
    host.zoom = 5;
    ASSERT_TRUE(moveWayPointWithUndo(chain(line)[0], zqGeoPoint_C(7.98, 47.0, 0), doc.get(), map));
    EXPECT_EQ(chain(line).size(), 10u);
    // At zoom 3 no point between the ends is shown: the first point is the anchor, and every
    // point between the ends but the moved one goes; undo puts them back in order.
    host.zoom = 3;
    const auto beforeMove = positions(line);
    ASSERT_TRUE(moveWayPointWithUndo(chain(line)[3], zqGeoPoint_C(8.0031, 47.0, 0), doc.get(), map));
    EXPECT_EQ(chain(line).size(), 3u);
    EXPECT_EQ(chain(line)[1]->m_dLongitude, 8.0031);
    EXPECT_TRUE(returnedTrue(undoLastAction()));
    EXPECT_EQ(positions(line), beforeMove);
    projtest::checkedChunks(line);
}

TEST_F(UndoTest, APushAfterAnUndoStartsAFreshHistory)
{
    int alive = 0;
    pushUndo(std::make_unique<CountingEntry_C>(&alive));
    pushUndo(std::make_unique<CountingEntry_C>(&alive));
    EXPECT_TRUE(returnedTrue(undoLastAction()));
    EXPECT_EQ(std::vector<int>({undoHistorySize(), redoHistorySize()}), std::vector<int>({1, 1}));
    pushUndo(std::make_unique<CountingEntry_C>(&alive));
    EXPECT_EQ(std::vector<int>({undoHistorySize(), redoHistorySize(), alive}), std::vector<int>({1, 0, 1}));
    // Without an undo in between, a push keeps the history.
    pushUndo(std::make_unique<CountingEntry_C>(&alive));
    EXPECT_EQ(undoHistorySize(), 2);
    clearUndoHistory();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(undoLastAction()->code, 0);
}

TEST_F(UndoTest, AnEntryWhosePointIsGoneIsDroppedWithoutEffect)
{
    hxlLine_C* line = track();
    hxlWayPoint_C* moved = chain(line)[4];
    ASSERT_TRUE(moveWayPointWithUndo(moved, zqGeoPoint_C(8.0045, 47.002, 11), doc.get(), map));
    const auto before = positions(line);
    ASSERT_TRUE(hxlRemoveWayPoint(moved));
    // The freed id goes to the next new point, which the entry must not take for its own.
    hxlWayPoint_C* newcomer = add(line, 8.5, 47.5);
    const auto withNewcomer = positions(line);
    EXPECT_EQ(undoLastAction()->code, 0);
    EXPECT_EQ(positions(line), withNewcomer);
    EXPECT_EQ(newcomer->m_dLongitude, 8.5);
    EXPECT_EQ(std::vector<int>({undoHistorySize(), redoHistorySize()}), std::vector<int>({0, 0}));
    EXPECT_EQ(before.size() + 0, withNewcomer.size());

    // Closing the project drops the entries that name its records.
    ASSERT_TRUE(moveWayPointWithUndo(newcomer, zqGeoPoint_C(8.6, 47.5, 0), doc.get(), map));
    EXPECT_EQ(undoHistorySize(), 1);
    doc.reset();
    EXPECT_EQ(undoHistorySize(), 0);
    EXPECT_EQ(undoLastAction()->code, 0);
}

TEST_F(UndoTest, AnEntryOutlivesTheMapItWasMadeOn)
{
    hxlLine_C* line = track();
    const auto original = positions(line);
    auto closing = std::make_shared<FakeHost_C>();
    const std::weak_ptr<FakeHost_C> watch = closing;
    ASSERT_TRUE(moveWayPointWithUndo(chain(line)[4], zqGeoPoint_C(8.0045, 47.002, 11), doc.get(), closing));
    EXPECT_EQ(chain(line).size(), 6u);
    // The map's window goes: the entry does not keep its map, and undo then asks none.
    closing.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(returnedTrue(undoLastAction()));
    EXPECT_EQ(positions(line), original);
    EXPECT_EQ(host.changes, 0);
}
