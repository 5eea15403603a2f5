/*
 * Steps the device watcher by hand, one pass() at a time, and checks the events it sends to a
 * sink. Temp folders act as removable drives, a plain list as the serial ports, and the probe, the
 * link and the clock are fakes, so a test changes the surroundings between passes and nothing
 * depends on real hardware or elapsed time. The events are drained with take(), so each batch
 * holds just what came since the last one. The parsing of model lines and mount tables and the
 * listing of ports are tested without a watcher instance.
 */
#include "DeviceWatcher.h"

#include "DeviceInfo.h"
#include "DeviceLogFixture.h"
#include "DeviceNameFile.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"

#include "Platform/Utf.h"
#include "support/SimLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

class RecordingSink : public deviceWatcherSink_V
{
public:
    void deviceEvent(const DeviceEvent_S& event) override { events.push_back(event); }
    std::vector<DeviceEvent_S> events;
};

class FakeProbe : public loggerProbe_V
{
public:
    // Records each question in call order, so a test can check which ports were asked and which
    // were left alone. A port without an entry in answers counts as silent.
    Probe_E probeLogger(int port) override
    {
        probes.push_back(port);
        auto it = answers.find(port);
        return it == answers.end() ? PROBE_NO_ANSWER : it->second;
    }
    std::map<int, Probe_E> answers;
    std::vector<int> probes;
};

class FakeLink : public loggerLink_V
{
public:
    int downloadLog(CLogPointList*, const LogDownloadProgress_F&) override { return 1; }
    // Fills in the model and the memory use even when result is set to a failure, so the watcher
    // has to go by the return value: 0 is success, and the failure test sets 1.
    int readDeviceConfig(CDeviceInfo* out, const LogDownloadProgress_F&) override
    {
        ++reads;
        out->modelName = model.c_str();
        out->memoryUsedPercent = 37;
        return result;
    }
    int eraseLog(const LogDownloadProgress_F&) override { return 0; }
    int reconfigureLogFormat(const LogDownloadProgress_F&) override { return 0; }
    std::wstring model = L"WN-K2700MZ";
    int result = 0;
    int reads = 0;
};

class DeviceWatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = testenv::makeTempDir("drives");
        m_watcher.setProbe(&m_probe);
        m_watcher.setLink(&m_link);
        // The lister and the clock capture the fixture and read m_ports and m_now at each call, so
        // changing either member takes effect on the next pass.
        m_watcher.setPortLister([this] { return m_ports; });
        m_watcher.setClock([this] { return m_now; });
        // An empty list means no drives at all, which keeps drives mounted on the test machine out
        // of the results. It differs from the nullopt in TearDown, which withdraws the list, as
        // the setting lives outside the fixture.
        setRemovableDriveRoots(std::vector<CString>{});
    }
    void TearDown() override { setRemovableDriveRoots(std::nullopt); }

    // A folder offered as a mounted drive.
    std::string drive(const std::string& name)
    {
        const std::string path = m_root + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }
    void offer(const std::vector<std::string>& drives)
    {
        std::vector<CString> roots;
        // The roots get a trailing slash, the same form the event's drivePath is compared with.
        for (const std::string& d : drives)
            roots.push_back(wide(d + "/"));
        setRemovableDriveRoots(roots);
    }
    std::vector<DeviceEvent_S> take()
    {
        std::vector<DeviceEvent_S> e;
        // Swapping with an empty vector returns the events and clears the sink in one step, so a
        // second take() without a pass between them is empty.
        e.swap(m_sink.events);
        return e;
    }

    std::string m_root;
    RecordingSink m_sink;
    FakeProbe m_probe;
    FakeLink m_link;
    std::vector<int> m_ports;
    std::chrono::steady_clock::time_point m_now{};
    // Declared last, so the sink and the fakes it uses exist before it and outlive it.
    CDeviceWatcher m_watcher{m_sink};
};
} // namespace

TEST(DeviceSysModel, TheLastIdentificationLineNamesTheModel)
{
    // The second case shows two rules at once: the later of two matching lines wins, and both
    // blanks before "for identification" are dropped from the model name.
    const struct
    {
        std::vector<CString> lines;
        const wchar_t* model;
    } cases[] = {
        {{L"VX-5200RR for identification"}, L"VX-5200RR"},
        {{L"VX-K3100 for identification", L"HB-7500RR  for identification here"}, L"HB-7500RR"},
        {{L"for identification VX-5200RR"}, L""}, // at the start of the line it does not count
        {{L"AP Version: 1.0", L""}, L""},
        {{}, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deviceModelFromSysLines(c.lines), CString(c.model));
    EXPECT_EQ(driveDeviceTypeOfModel(L"VX-K3100P"), 2);
    EXPECT_EQ(driveDeviceTypeOfModel(L"vx-5200rr"), -1) << "exact case";
}

TEST(RemovableMounts, OnlyTheMediaFoldersCount)
{
    // The doubled backslash puts the characters \040 into the text, the mount table's escape for a
    // blank, which comes back as "LAP TIMER". The lines for /mnt itself and /mediax must fail: a
    // root has to lie below one of the media folders, not just share its first letters.
    const std::string mounts = "proc /proc proc rw 0 0\n"
                               "/dev/sda1 / ext4 rw 0 0\n"
                               "/dev/sdb1 /media/kim/LAP\\040TIMER vfat rw 0 0\n"
                               "/dev/sdc1 /run/media/kim/K3100 vfat rw 0 0\n"
                               "/dev/sdd1 /mnt/usb vfat rw 0 0\n"
                               "tmpfs /mnt tmpfs rw 0 0\n"
                               "/dev/sde1 /mediax/other vfat rw 0 0\n";
    const std::vector<CString> roots = parseRemovableMounts(mounts);
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0], CString(L"/media/kim/LAP TIMER/"));
    EXPECT_EQ(roots[1], CString(L"/run/media/kim/K3100/"));
    EXPECT_EQ(roots[2], CString(L"/mnt/usb/"));
}

TEST_F(DeviceWatcherTest, ADriveDeviceIsAnnouncedOnceAndItsRemovalToo)
{
    const std::string d = drive("timer");
    devlog::writeDeviceConfig(d, "VX-5200RR", "Kim's timer");
    // The log has no records, yet holdsLogs is expected to be true below: the presence of a .BIN
    // file counts, not its content.
    devlog::writeRun(d + "/SESSION/CIRCUIT", "23051201", devlog::binLog({}));
    offer({d});
    m_watcher.pass();
    std::vector<DeviceEvent_S> e = take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, DeviceEvent_S::DEVICE_ATTACHED);
    EXPECT_EQ(e[0].devModel, 4);
    EXPECT_EQ(e[0].modelName, CString(L"VX-5200RR"));
    EXPECT_EQ(e[0].drivePath, wide(d + "/"));
    EXPECT_TRUE(e[0].attached);
    EXPECT_EQ(e[0].deviceName, CString(L"Kim's timer"));
    EXPECT_TRUE(e[0].holdsLogs);
    EXPECT_TRUE(e[0].firstPass);
    EXPECT_GE(e[0].usedPercent, 0);
    EXPECT_LE(e[0].usedPercent, 100);

    m_watcher.pass();
    EXPECT_TRUE(take().empty()) << "the same device is not announced again";

    // With the drive gone, the next pass sends one removal event. It carries the empty values,
    // type -1 and no name or path, so a receiver can't learn from it which device went.
    offer({});
    m_watcher.pass();
    e = take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, DeviceEvent_S::DEVICE_REMOVED);
    EXPECT_EQ(e[0].devModel, -1);
    EXPECT_EQ(e[0].modelName, CString());
    EXPECT_EQ(e[0].drivePath, CString());
    EXPECT_EQ(e[0].usedPercent, 0);
    EXPECT_FALSE(e[0].attached);
    m_watcher.pass();
    EXPECT_TRUE(take().empty());

    // Plugged in again later: announced again, no longer at start-up.
    offer({d});
    m_watcher.pass();
    e = take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_FALSE(e[0].firstPass);
}

TEST_F(DeviceWatcherTest, DeviceFilesAndLogsAreFoundInAnyCase)
{
    const std::string d = drive("lower");
    std::filesystem::create_directories(d + "/config");
    testenv::writeFile(d + "/config/DEVICE.SYS", "HB-7500RR for identification\r\n");
    // The empty header argument leaves out the .DAT file, so the log alone has to make holdsLogs
    // true.
    devlog::writeRun(d + "/session/gpslog", "23051201", devlog::binLog({}), "");
    std::filesystem::rename(d + "/session/gpslog/23051201.BIN", d + "/session/gpslog/23051201.bin");
    offer({d});
    m_watcher.pass();
    std::vector<DeviceEvent_S> e = take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].devModel, 3);
    EXPECT_EQ(e[0].deviceName, CString()) << "no DeviceName.txt";
    EXPECT_TRUE(e[0].holdsLogs) << "a run's \".bin\" is a log in any letter case";
}

TEST_F(DeviceWatcherTest, TheNameIsTheLastLineOfTheSharedNameFile)
{
    const std::string d = drive("named");
    // An empty name makes the fixture skip DeviceName.txt, so the file written next is the only
    // source of the name.
    devlog::writeDeviceConfig(d, "VX-5200RR", "");
    // As the rename writes it (UTF-16LE after its mark), with an older line left above.
    ASSERT_TRUE(CDeviceNameFile::write(wide(d + "/CONFIG/DeviceName.txt"), L"OLD\r\nNEW"));
    offer({d});
    m_watcher.pass();
    std::vector<DeviceEvent_S> e = take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].deviceName, CString(L"NEW"));
}

TEST_F(DeviceWatcherTest, AnUnknownModelOnTheFirstDriveHidesTheSecond)
{
    const std::string a = drive("a");
    const std::string b = drive("b");
    devlog::writeDeviceConfig(a, "XZ-1", "");
    devlog::writeDeviceConfig(b, "VX-K3100", "");
    offer({a, b});
    m_watcher.pass();
    // Drive b holds a known model, but the search stops at drive a, whose Device.sys names a model
    // without a type. Nothing is announced until a is gone.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(m_watcher.deviceType(), -1);
    offer({b});
    m_watcher.pass();
    ASSERT_EQ(m_sink.events.size(), 1u);
    EXPECT_EQ(m_sink.events[0].devModel, 1);
}

TEST_F(DeviceWatcherTest, AReceiverOnASerialPortIsReadAndAnnounced)
{
    // Port 3 has no preset answer and stays silent; port 5 answers, and the link is then read for
    // the model and the memory use. A serial receiver is announced as type 0 with an empty drive
    // path.
    m_ports = {3, 5};
    m_probe.answers[5] = loggerProbe_V::PROBE_ANSWERED;
    m_watcher.pass();
    std::vector<DeviceEvent_S> e = take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, DeviceEvent_S::DEVICE_ATTACHED);
    EXPECT_EQ(e[0].devModel, 0);
    EXPECT_EQ(e[0].modelName, CString(L"WN-K2700MZ"));
    EXPECT_EQ(e[0].drivePath, CString());
    EXPECT_EQ(e[0].usedPercent, 37);
    ASSERT_NE(e[0].info, nullptr);
    EXPECT_EQ(e[0].info->memoryUsedPercent, 37);
    EXPECT_EQ(m_probe.probes, (std::vector<int>{3, 5}));

    // The count stays at 2 for two reasons: port 5 belongs to the known receiver, and silent port
    // 3 is still waiting because the clock has not moved.
    m_watcher.pass();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(m_probe.probes.size(), 2u) << "a known receiver is not probed";

    // Dropping port 5 from the list is enough for the removal event.
    m_ports = {3};
    m_watcher.pass();
    e = take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, DeviceEvent_S::DEVICE_REMOVED);
}

TEST_F(DeviceWatcherTest, AForeignLoggerStaysSilentUntilUnplugged)
{
    m_ports = {4};
    m_probe.answers[4] = loggerProbe_V::PROBE_ANSWERED;
    m_link.model = L"HB-742RR";
    // Three passes cost one probe and one read: the watcher remembers that it turned this model
    // down and does not ask the port again.
    for (int i = 0; i < 3; ++i)
        m_watcher.pass();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(m_probe.probes.size(), 1u);
    EXPECT_EQ(m_link.reads, 1);
    m_ports.clear();
    m_watcher.pass();
    const std::vector<DeviceEvent_S> e = take();
    ASSERT_EQ(e.size(), 1u);
    // The removal is sent even though no attachment was announced before it.
    EXPECT_EQ(e[0].kind, DeviceEvent_S::DEVICE_REMOVED);
}

TEST_F(DeviceWatcherTest, ASilentPortIsAskedAgainAfterTenSecondsOrWhenItComesBack)
{
    // Port 7 is silent and port 8 busy. Both are asked at 0 s, only 8 at 9 s, and both at 10 s, so
    // the wait ends at exactly ten seconds. Then 7 leaves the list for one pass, which forgets its
    // wait: on its return it is asked although the clock stands still.
    m_ports = {7, 8};
    m_probe.answers[8] = loggerProbe_V::PROBE_BUSY;
    m_watcher.pass();
    EXPECT_EQ(m_probe.probes, (std::vector<int>{7, 8}));
    m_now += std::chrono::seconds(9);
    m_watcher.pass();
    EXPECT_EQ(m_probe.probes, (std::vector<int>{7, 8, 8})) << "busy is not marked; silent waits";
    m_now += std::chrono::seconds(1);
    m_watcher.pass();
    EXPECT_EQ(m_probe.probes, (std::vector<int>{7, 8, 8, 7, 8}));
    m_ports = {8};
    m_watcher.pass();
    m_ports = {7, 8};
    m_watcher.pass();
    EXPECT_EQ(m_probe.probes, (std::vector<int>{7, 8, 8, 7, 8, 8, 7, 8})) << "back again: asked at once";
    EXPECT_TRUE(take().empty());
}

TEST_F(DeviceWatcherTest, AReceiverWhoseSettingsCannotBeReadIsReportedOnce)
{
    m_ports = {2};
    m_probe.answers[2] = loggerProbe_V::PROBE_ANSWERED;
    // The port answers the probe but the settings read fails. The first pass reports that as a
    // status failure in place of an attachment, and the second pass adds nothing.
    m_link.result = 1;
    m_watcher.pass();
    m_watcher.pass();
    const std::vector<DeviceEvent_S> e = take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, DeviceEvent_S::DEVICE_STATUS_FAILED);
}

TEST(DeviceWatcherPorts, TheManualPortIsListedWhileAutoScanIsOffAndItsDeviceIsThere)
{
    // A pseudo-terminal: no bridge table knows it, only the manual port names it.
    CSimLogger sim(SimChatter::Off);
    const int port = sim.portNumber();
    CRegistrySetting::g_SetGPSComPort(port);
    // Asks for the list afresh at each call, so the same check follows the changes to the settings
    // and to the simulated device.
    auto listed = [port] {
        const std::vector<int> ports = CDeviceWatcher::listLoggerPorts();
        return std::find(ports.begin(), ports.end(), port) != ports.end();
    };
    CRegistrySetting::g_SetGPSAutoScan(true);
    EXPECT_FALSE(listed()) << "auto-scan looks for the bridges only";
    CRegistrySetting::g_SetGPSAutoScan(false);
    EXPECT_TRUE(listed());
    // The manual port leads the list, ahead of whatever bridges the machine may have.
    EXPECT_EQ(CDeviceWatcher::listLoggerPorts().front(), port);
    sim.unplug();
    EXPECT_FALSE(listed()) << "its node is gone";
    CRegistrySetting::g_SetGPSComPort(0);
    EXPECT_FALSE(listed());
}
