/*
 * Runs the session set-up for six device type numbers and checks that types 1, 2 and 4 act on
 * their headers while 3, 5 and 0 leave the session alone. SetUp moves the condition store to a
 * temp folder and builds the set-up over the beacon files object; the test then writes each header
 * to disk, hands its path to the set-up and reads the session row back.
 */
#include "DeviceSessionSetup.h"

#include "ConditionDb.h"
#include "DeviceFixtures.h"
#include "TrackBeaconFiles.h"

#include <memory>

using namespace sessionstest;
using testenv::LeBytes;

namespace
{
class DeviceSessionSetupTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        CConditionDb::getInstance()->reRoot(wide(testenv::makeTempDir("env")));
        m_readlog = testenv::makeTempDir("readlog");
        m_files = std::make_unique<CTrackBeaconFiles>(data(), CLocalTrackDb::getInstance(),
                                                      CTrackMapDb::getInstance(), CSessListDb::getInstance());
        m_setup = std::make_unique<CDeviceSessionSetup>(m_context, *m_files);
    }

    int newSession(int raceType)
    {
        SessList_S s;
        s.raceType = raceType;
        return addSession(s, {});
    }

    CString header(const LeBytes& bytes)
    {
        // The counter gives each header its own file, H1.DAT, H2.DAT and so on, so no case reads
        // one left by another.
        const std::string path = m_readlog + "/H" + std::to_string(++m_headers) + ".DAT";
        bytes.writeTo(path);
        return wide(path);
    }

    std::string m_readlog;
    int m_headers = 0;
    ImportContext m_context;
    std::unique_ptr<CTrackBeaconFiles> m_files;
    // Built from m_files and declared after it, so it is destroyed first.
    std::unique_ptr<CDeviceSessionSetup> m_setup;
};

TEST_F(DeviceSessionSetupTest, EachDeviceTypeReadsItsOwnHeader)
{
    struct Case
    {
        int deviceType;
        LeBytes circuit;
        LeBytes drag;
        bool known;
    };
    const Case cases[] = {
        {1, k3100CircuitHeader("Alpha", 0, 0), k3100DragHeader(1, 0, 201, 0), true},
        {2, k3100pCircuitHeader("Alpha", 0, 0), k3100pDragHeader(1, 0, 201, 0), true},
        {4, k5200CircuitHeader("Alpha", 0, 0), k5200DragHeader(1, 0, {{0, 0, 201}}), true},
        // The other models write no session header the import reads.
        {3, k5200CircuitHeader("Alpha", 0, 0), k5200DragHeader(1, 0, {{0, 0, 201}}), false},
        {5, k5200CircuitHeader("Alpha", 0, 0), k5200DragHeader(1, 0, {{0, 0, 201}}), false},
        {0, k5200CircuitHeader("Alpha", 0, 0), k5200DragHeader(1, 0, {{0, 0, 201}}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deviceType);
        const int circuit = newSession(0);
        // The result is inverted: the call returns false for a type whose header it reads and true
        // for the others.
        EXPECT_EQ(m_setup->setupCircuitSession(c.deviceType, circuit, header(c.circuit)), !c.known);
        // Equal circuit headers lead to map 1 for each known type; no second map is made.
        EXPECT_EQ(row(circuit).mapId, c.known ? 1 : 0);

        const int drag = newSession(4);
        m_setup->setupDragSession(c.deviceType, drag, header(c.drag));
        EXPECT_EQ(row(drag).sName, c.known ? CString(L"201 m") : CString());
    }
}
} // namespace
