/*
 * Joins two fixtures: the main frame's, inherited, and the sport test's, a member whose SetUp and
 * TearDown are called by hand. The placeholder panels are set before the sport side starts and
 * withdrawn last. Tracks are imported in between.
 */
#include "support/ui/SportFrameFixture.h"

#include "FrameCommands.h"
#include "LapMainPage.h"
#include "SportProjMgr.h"
#include "SportUser.h"

namespace testenv
{
namespace
{
constexpr int kLapPanels[] = {int(kSlotStatusPanel), int(kSlotTreePanel), int(kPageRecordList)};
} // namespace

void SportFrameFixture::SetUp()
{
    FrameFixture::SetUp();
    for (int slot : kLapPanels)
        overrideLapPanel(slot, createPlaceholderPanel);
    m_sport.SetUp();
}

void SportFrameFixture::TearDown()
{
    // The frame side ends first, while the panel overrides and the sport side are still in place.
    FrameFixture::TearDown();
    CSportProjMgr::getInstance()->close();
    m_sport.TearDown();
    for (int slot : kLapPanels)
        overrideLapPanel(slot, nullptr);
}

CSportTrack* SportFrameFixture::importTrack(const char* prefix, hxlLine_C** line)
{
    const std::string name = sporttest::uniqueName(prefix);
    m_sport.makeTrackDb(name, sporttest::SportTest::samplePoints(12, 1700000000));
    hxlDoc_C* db = CSportTrack::openTrackDb(CString(plat::utf8ToWide(name)));
    utList_C lines;
    // Returns before `line` is written, so the caller's pointer keeps its old value.
    if (!db || db->listLines(lines, nullptr, true) < 1)
        return nullptr;
    auto* first = static_cast<hxlLine_C*>(lines.headPosition()->item);
    if (line)
        *line = first;
    CSportUser* user = CSportProjMgr::getInstance()->createUser(L"Ann", true);
    return createTrackFromLine(first, user, CString(plat::utf8ToWide(name)), 0, 0);
}
} // namespace testenv
