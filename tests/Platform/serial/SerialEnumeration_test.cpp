/*
 * Runs the serial port enumerations against a fake tree of USB ttys and against real
 * pseudo-terminals. A test plugs devices into m_tree, lets an enumeration number them, then
 * compares the returned lists with numbers looked up by device path. Those numbers are shared
 * state: a path takes the next free one when it is first met, so the order of plugging and
 * enumerating decides the expected values. Probing opens the device at a number's path, while the
 * listing forms work without opening it, which is why the two disagree for some devices.
 */
#include "Platform/serial/SerialEnumeration.h"

#include "Platform/serial/SerialPort.h"
#include "support/FakeSerialTree.h"
#include "support/SimLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <stdlib.h>
#include <unistd.h>

using namespace fakeserial;

namespace
{
using SerialEnumerationTest = FakeSerialTreeTest;

// Looks the device up by its by-id link if it has one, else by its /dev node. The lookup hands out
// no number, so a device that no enumeration has met yet gives 0.
UINT numberOf(const FakeUsbTty& d)
{
    return static_cast<UINT>(
        plat::findSerialPortNumber(d.byId.empty() ? "/dev/" + d.tty : "/dev/serial/by-id/" + d.byId));
}

// The result follows the order of the argument, not the order of the numbers.
std::vector<UINT> numbersOf(const std::vector<FakeUsbTty>& devices)
{
    std::vector<UINT> numbers;
    for (const FakeUsbTty& d : devices)
        numbers.push_back(numberOf(d));
    return numbers;
}

// A pseudo-terminal whose terminal end was never unlocked: it is there, but opening it fails
// with EIO (the Windows device failure).
class CLockedPty
{
public:
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    CLockedPty() : m_master(::posix_openpt(O_RDWR | O_NOCTTY))
    {
        // There is no unlockpt() after grantpt(), and that is what makes opening the other end
        // fail. If either call here fails the path stays empty, which the user of the class has to
        // check.
        if (m_master >= 0 && ::grantpt(m_master) == 0)
            m_path = ::ptsname(m_master);
    }
    ~CLockedPty()
    {
        // The master stays open for the object's whole life, because the terminal's node
        // disappears once it is closed.
        if (m_master >= 0)
            ::close(m_master);
    }
    const std::string& path() const { return m_path; }

private:
    int m_master;
    std::string m_path;
};

// The device with a by-id name no machine has, so nothing at its path can be opened here.
FakeUsbTty offDisk(FakeUsbTty d)
{
    // The tty name is part of the link, so devices on different ttys keep different paths and get
    // different numbers.
    d.byId = "usb-Lapmira_Fake_" + d.tty;
    return d;
}

bool contains(const std::vector<UINT>& ports, int number)
{
    return std::find(ports.begin(), ports.end(), static_cast<UINT>(number)) != ports.end();
}
} // namespace

TEST_F(SerialEnumerationTest, UdevFormsGiveTheNumberOfEachTtyDiscoverySees)
{
    const FakeUsbTty cp210x = offDisk(kCp210x), chipsetGps = offDisk(kChipsetGps), stm = offDisk(kStm);
    m_tree.plug(cp210x);
    std::vector<UINT> ports;
    ASSERT_EQ(findComPortsByDescription(nullptr, ports), 1); // ttyUSB0 is numbered first: 1
    // These two are plugged after the first enumeration, so they get 2 and 3 although discovery
    // meets them before ttyUSB0. Number order and discovery order therefore differ, and a form
    // that returned the wrong one would fail.
    for (const FakeUsbTty& d : {chipsetGps, stm})
        m_tree.plug(d);
    // Discovery's order is ttyACM0, ttyACM1, ttyUSB0: numbers 2, 3, 1.
    const std::vector<UINT> inNumberOrder{1, 2, 3};
    const std::vector<UINT> inDiscoveryOrder{2, 3, 1};

    struct Case
    {
        const char* form;
        std::function<bool(std::vector<UINT>&)> run;
        // Compared as a whole vector, so order counts as well as content.
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {"DefaultConfig", enumComPortsByDefaultConfig, inNumberOrder},
        {"EnumPorts", enumComPortsByEnumPorts, inDiscoveryOrder},
        {"Wmi",
         [](std::vector<UINT>& p) {
             // Had the stale name been kept, there would be four names for three ports and the row
             // would fail.
             std::vector<std::wstring> names{L"stale"};
             return enumComPortsByWmi(p, names) && names.size() == p.size();
         },
         inDiscoveryOrder},
        {"DosDevices", enumComPortsByDosDevices, inNumberOrder},
        // The tree's devices are not in this machine's /dev: nothing to open.
        {"Probe", enumComPortsByProbe, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<UINT> found{99}; // cleared first
        EXPECT_TRUE(c.run(found)) << c.form;
        EXPECT_EQ(found, c.expected) << c.form;
    }
    // A lookup by path agrees with the lists: plugging order is 1, 2, 3 here.
    EXPECT_EQ(numbersOf({cp210x, chipsetGps, stm}), inNumberOrder);
}

TEST_F(SerialEnumerationTest, WmiNamesArePortDescriptionsWithTheirComName)
{
    // A copy of kUnknown that has to count as a separate device, hence its own tty, USB port and
    // device numbers. Without a by-id link it is numbered by /dev/ttyUSB3, and without a model
    // text its name is the bare COM name.
    FakeUsbTty nameless = kUnknown;
    nameless.tty = "ttyUSB3";
    nameless.usbPort = "1-6";
    nameless.vendorId = "1234";
    nameless.byId.clear();
    nameless.devNumbers = "188:3";
    nameless.hwdbModel.clear();
    for (const FakeUsbTty& d : {kCp210x, kUnknown, nameless})
        m_tree.plug(d);
    std::vector<UINT> ports;
    std::vector<std::wstring> names;
    ASSERT_TRUE(enumComPortsByWmi(ports, names));
    ASSERT_EQ(ports, numbersOf({kCp210x, kUnknown, nameless}));
    const std::wstring expected[] = {
        L"Silicon Labs CP210x USB to UART Bridge (COM" + std::to_wstring(ports[0]) + L")",
        L"Some Vendor CH340 serial converter (COM" + std::to_wstring(ports[1]) + L")",
        L"COM" + std::to_wstring(ports[2]), // no description
    };
    // The loop below indexes expected by the size of names, so a longer list must stop the test
    // here.
    ASSERT_EQ(names.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], expected[i]);
}

TEST_F(SerialEnumerationTest, ProbeOpensEachNumberedPortAndDosDevicesOnlyLooksAtNames)
{
    const FakeUsbTty plugged = offDisk(kCp210x);
    m_tree.plug(plugged);
    CSimLogger freePort(SimChatter::Off);
    CSimLogger busyPort(SimChatter::Off);
    CSimLogger unplugged(SimChatter::Off);
    CLockedPty locked;
    ASSERT_FALSE(locked.path().empty());
    const std::string plainFile = testenv::makeTempDir("probe") + "/COM-file";
    std::ofstream(plainFile) << "x";
    CSerialPort holder;
    // An open port is held exclusively, so the probe's own attempt on this terminal fails as busy
    // and must still count as a port.
    holder.open(busyPort.portNumber());
    ASSERT_TRUE(holder.isOpen());
    // Read while the terminal exists; the number is kept after the unplug and then leads to
    // nothing.
    const int unpluggedNumber = unplugged.portNumber();
    unplugged.unplug();

    struct Case
    {
        const char* what;
        int number;
        bool probed; // enumComPortsByProbe finds it
        bool listed; // enumComPortsByDosDevices finds it
    };
    std::vector<UINT> numbered; // gives the tree's tty its number
    findComPortsByDescription(nullptr, numbered);
    // Building the table also registers the locked terminal, /dev/null and the plain file, so it
    // has to come before both enumerations. /dev/null separates the two forms: it exists as a
    // device and is listed, but it is no terminal and the probe drops it.
    const Case cases[] = {
        {"a free terminal", freePort.portNumber(), true, true},
        {"a terminal another port holds", busyPort.portNumber(), true, true},
        {"a locked terminal", plat::serialPortNumber(locked.path()), true, true},
        {"a terminal unplugged", unpluggedNumber, false, false},
        {"a device that is no terminal", plat::serialPortNumber("/dev/null"), false, true},
        {"a plain file", plat::serialPortNumber(plainFile), false, false},
        {"a tty discovery sees, not in /dev", static_cast<int>(numberOf(plugged)), false, true},
    };
    std::vector<UINT> probed{99};
    std::vector<UINT> listed{99};
    ASSERT_TRUE(enumComPortsByProbe(probed));
    ASSERT_TRUE(enumComPortsByDosDevices(listed));
    for (const Case& c : cases)
    {
        // Without a number, the rows that expect false twice would pass without testing anything.
        ASSERT_GT(c.number, 0) << c.what;
        EXPECT_EQ(contains(probed, c.number), c.probed) << c.what;
        EXPECT_EQ(contains(listed, c.number), c.listed) << c.what;
    }
    EXPECT_FALSE(contains(probed, 99));
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    // The probe let go of every port it opened.
    holder.close();
    // Opening succeeds only if the probe kept no descriptor on this terminal.
    CSerialPort after;
    after.open(freePort.portNumber());
    EXPECT_TRUE(after.isOpen());
}

TEST(SerialEnumeration, ProbeTakesTheWindowsPortFailuresAsPorts)
{
    struct Case
    {
        int error;
        bool port;
    };
    // The errors marked true mean that something is there but cannot be used now, such as EBUSY
    // for a held port. The others mean that nothing is there or that it is no terminal.
    const Case cases[] = {
        {EACCES, true},      {EPERM, true},     {EIO, true},      {EBUSY, true},
        {EWOULDBLOCK, true}, {ETIMEDOUT, true}, {ENOENT, false},  {ENXIO, false},
        {ENODEV, false},     {ENOTTY, false},   {ENOTDIR, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probePortFailureShowsPort(c.error), c.port) << c.error;
}

TEST_F(SerialEnumerationTest, FindersOverTheEnumerations)
{
    for (const FakeUsbTty& d : {kCp210x, kStm, kUnknown})
        m_tree.plug(d);
    std::vector<UINT> numbered;
    ASSERT_EQ(findComPortsByDescription(nullptr, numbered), 3);

    struct Case
    {
        const wchar_t* text;
        std::vector<FakeUsbTty> expected;
    };
    // A null text matches every port. The match is case-sensitive: "STM" finds the device and
    // "stm" finds none.
    const Case cases[] = {
        {nullptr, {kCp210x, kStm, kUnknown}},
        {L"CP210x", {kCp210x}},
        {L"STM Virtual COM Port", {kStm}},
        {L"(COM", {kCp210x, kStm, kUnknown}}, // only the WMI names have it
        {L"stm", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<UINT> expected = numbersOf(c.expected);
        // The finder returns ascending numbers, while numbersOf gives them in the order of the
        // row.
        std::sort(expected.begin(), expected.end());
        std::vector<UINT> found;
        EXPECT_EQ(findComPortsByDescriptionAll(c.text, found), static_cast<int>(expected.size()));
        EXPECT_EQ(found, expected);
    }
    // The caller's list is neither cleared nor searched.
    std::vector<UINT> ports{numberOf(kCp210x)};
    // The return value counts only what this call added: 1, although the list then holds two
    // entries.
    EXPECT_EQ(findComPortsByDescriptionAll(L"CP210x", ports), 1);
    EXPECT_EQ(ports, std::vector<UINT>(2, numberOf(kCp210x)));

    // Both class enumerations read the same ttys: every port twice, after what was there.
    std::vector<UINT> listed{99};
    std::vector<std::wstring> descriptions{L"kept"};
    // Three devices in two passes make 6; the 99 already in the list is not counted.
    EXPECT_EQ(listComPorts(listed, descriptions), 6);
    std::vector<UINT> once;
    std::vector<std::wstring> onceDescriptions;
    ASSERT_TRUE(enumComPortsByInterface(once, onceDescriptions));
    std::vector<UINT> expectedPorts{99};
    std::vector<std::wstring> expectedDescriptions{L"kept"};
    for (int pass = 0; pass < 2; ++pass)
    {
        expectedPorts.insert(expectedPorts.end(), once.begin(), once.end());
        expectedDescriptions.insert(expectedDescriptions.end(), onceDescriptions.begin(),
                                    onceDescriptions.end());
    }
    EXPECT_EQ(listed, expectedPorts);
    EXPECT_EQ(descriptions, expectedDescriptions);
}
