/*
 * Tests how USB serial devices are found, described and given stable COM numbers. Most tests plug
 * made-up devices into a fake device tree from the shared fixture, scan it, and compare the ports
 * found with the numbers assigned to those devices. Those numbers belong to a device's stable path
 * and not to its tty name, which the replugging test relies on. The last two tests need no fake
 * tree: one parses port names, the other compares two ways of reading the live system.
 */
#include "Platform/serial/SerialDiscovery.h"
#include "Platform/serial/SerialPortRegistry.h"
#include "support/FakeSerialTree.h"

#include <gtest/gtest.h>

#include <set>

using namespace fakeserial;

namespace
{
using SerialDiscoveryTest = FakeSerialTreeTest;

// Starts from an empty list on every call, so the result holds all matches. Tests about appending
// to an existing list call findComPortsByDescription themselves.
std::vector<UINT> find(const wchar_t* text)
{
    std::vector<UINT> ports;
    findComPortsByDescription(text, ports);
    return ports;
}
} // namespace

TEST_F(SerialDiscoveryTest, ReadsUsbPropertiesOfEachTty)
{
    for (const FakeUsbTty& d : {kCp210x, kChipsetGps, kUnknown})
        m_tree.plug(d);
    const std::vector<SerialDevice_S> devices = plat::scanSerialDevices();
    ASSERT_EQ(devices.size(), 3u);
    // The ACM device comes first although it was plugged in second, so the scan order does not
    // follow the order of plugging.
    EXPECT_EQ(devices[0].devNode, "/dev/ttyACM0");
    EXPECT_EQ(devices[0].driver, "cdc_acm");
    EXPECT_EQ(devices[0].vendorId, "0e8d");
    // This device has no by-id link, so its stable path falls back to the device node.
    EXPECT_EQ(devices[0].stablePath(), "/dev/ttyACM0");
    EXPECT_EQ(devices[1].devNode, "/dev/ttyUSB0");
    EXPECT_EQ(devices[1].driver, "cp210x");
    EXPECT_EQ(devices[1].productId, "ea60");
    EXPECT_EQ(devices[1].stablePath(), "/dev/serial/by-id/" + kCp210x.byId);
    EXPECT_EQ(devices[2].product, "CH340 serial converter"); // from udev's database
    EXPECT_EQ(plat::serialDeviceDescription(devices[2]), L"Some Vendor CH340 serial converter");
}

TEST_F(SerialDiscoveryTest, FindsPortsByTheDriverDescriptions)
{
    for (const FakeUsbTty& d : {kCp210x, kChipsetGps, kStm, kTracker, kUnknown})
        m_tree.plug(d);
    // A null text matches every device. This scan also comes before the number lookups below, so
    // all five devices have been seen by then.
    std::vector<UINT> all = find(nullptr);
    ASSERT_EQ(all.size(), 5u);
    // Looks a device up by the path its number is tied to: the by-id link if it has one, otherwise
    // the plain node.
    auto numberOf = [](const FakeUsbTty& d) {
        return static_cast<UINT>(
            plat::findSerialPortNumber(d.byId.empty() ? "/dev/" + d.tty : "/dev/serial/by-id/" + d.byId));
    };
    struct Case
    {
        const wchar_t* text;
        std::vector<FakeUsbTty> expected;
    };
    // The CP210x device answers to its description with or without the maker's name. The LOCOSYS
    // receiver text finds nothing here, because none of the plugged devices carries that product
    // string.
    const Case cases[] = {
        {L"CP210x USB to UART Bridge", {kCp210x}},
        {L"Silicon Labs CP210x USB to UART Bridge", {kCp210x}},
        {L"GPS USB Serial Interface Driver", {kChipsetGps}},
        {L"STM Virtual COM Port", {kStm}},
        {L"S&T Personal Tracker", {kTracker}},
        {L"LOCOSYS Technology GPS Receiver", {}},
        {L"cp210x", {}}, // case counts
    };
    for (const Case& c : cases)
    {
        std::vector<UINT> expected;
        for (const FakeUsbTty& d : c.expected)
            expected.push_back(numberOf(d));
        EXPECT_EQ(find(c.text), expected) << c.text;
    }

    // Two texts that fit the same device: the second call appends nothing.
    std::vector<UINT> ports;
    EXPECT_EQ(findComPortsByDescription(L"CP210x USB to UART Bridge", ports), 1);
    EXPECT_EQ(findComPortsByDescription(L"Silicon Labs CP210x USB to UART Bridge", ports), 0);
    EXPECT_EQ(findComPortsByDescription(L"STM Virtual COM Port", ports), 1);
    // Two ports are already in the list, so of the five devices only the other three are appended
    // and counted.
    EXPECT_EQ(findComPortsByDescription(nullptr, ports), 3);
    EXPECT_EQ(std::set<UINT>(ports.begin(), ports.end()).size(), 5u);
}

TEST_F(SerialDiscoveryTest, ReceiverDescriptionFollowsTheProductString)
{
    // Apart from the product string this is the tracker of the earlier test, so that string alone
    // makes the receiver text match.
    FakeUsbTty receiver = kTracker;
    receiver.product = "Technology GPS Receiver";
    m_tree.plug(receiver);
    EXPECT_EQ(find(L"LOCOSYS Technology GPS Receiver").size(), 1u);
}

TEST_F(SerialDiscoveryTest, NumbersStayAcrossScansAndReplugging)
{
    m_tree.plug(kCp210x);
    m_tree.plug(kUnknown);
    std::vector<UINT> first = find(nullptr);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(find(nullptr), first);

    // Plugged in again elsewhere it becomes ttyUSB7, but its by-id name is the same.
    m_tree.unplug(kCp210x);
    // The tty name and the USB port change while the by-id name is kept, as when the same adapter
    // is moved to another socket.
    FakeUsbTty moved = kCp210x;
    moved.tty = "ttyUSB7";
    moved.usbPort = "1-9";
    m_tree.plug(moved);
    const UINT cpNumber = static_cast<UINT>(plat::findSerialPortNumber("/dev/serial/by-id/" + kCp210x.byId));
    EXPECT_NE(cpNumber, 0u);
    std::vector<UINT> again = find(L"CP210x USB to UART Bridge");
    EXPECT_EQ(again, std::vector<UINT>{cpNumber});
    // A newcomer takes the next free number; the unplugged one's number is not reused.
    m_tree.plug(kStm);
    std::vector<UINT> withStm = find(L"STM Virtual COM Port");
    ASSERT_EQ(withStm.size(), 1u);
    // The first two devices hold 1 and 2. Getting 3 here also shows that replugging the adapter
    // used up no new number; otherwise this would be 4.
    EXPECT_EQ(withStm[0], 3u);
    EXPECT_EQ(plat::serialPortPath(3), "/dev/serial/by-id/" + kStm.byId);
}

TEST_F(SerialDiscoveryTest, OneCallNeverAppendsMoreThanThereAreNumbers)
{
    // Each copy needs its own tty, USB port, by-id name and device numbers, or the 300 entries
    // would not count as separate devices.
    for (int i = 0; i < 300; ++i)
    {
        FakeUsbTty d = kCp210x;
        d.tty = "ttyUSB" + std::to_string(100 + i);
        d.usbPort = "1-" + std::to_string(100 + i);
        d.byId = "usb-Silicon_Labs_CP2102_" + std::to_string(i) + "-if00-port0";
        d.devNumbers = "188:" + std::to_string(i);
        m_tree.plug(d);
    }
    // 999 lies above the highest port number, so it cannot be equal to a port found by the scan
    // and the final count is exactly one more than the limit.
    std::vector<UINT> ports{999}; // an entry already in the caller's list stays
    const int appended = findComPortsByDescription(L"CP210x", ports);
    EXPECT_EQ(appended, plat::kMaxSerialPortNumber);
    EXPECT_LE(appended, 256);
    EXPECT_EQ(ports.size(), 1u + plat::kMaxSerialPortNumber);
    EXPECT_EQ(std::set<UINT>(ports.begin(), ports.end()).size(), ports.size());
    EXPECT_EQ(ports.front(), 999u);
}

TEST(SerialDiscovery, PortNamesAreComAndDigits)
{
    EXPECT_FALSE(isDigitString(L"", false));
    EXPECT_FALSE(isDigitString(nullptr, false));
    EXPECT_TRUE(isDigitString(L"0123", false));
    EXPECT_FALSE(isDigitString(L"12:", false));
    // The flag permits a colon after the digits, as in the "COM3:" form of a port name. Null and
    // empty texts are not digit strings.
    EXPECT_TRUE(isDigitString(L"12:", true));
    struct Case
    {
        const wchar_t* name;
        bool colon;
        int number;
    };
    // Case is ignored in the prefix, and 0 stands for "not a port name". Without the flag "COM3:"
    // is turned down as a whole; it is not read as 3.
    const Case cases[] = {
        {L"COM7", false, 7},  {L"com7", false, 7},  {L"CoM12", false, 12}, {L"COM", false, 0},
        {L"COMx", false, 0},  {L"COM3:", false, 0}, {L"COM3:", true, 3},   {L"LPT1", false, 0},
        {L"COM 1", false, 0}, {L"", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comPortNumberFromName(c.name, c.colon), c.number) << c.name;
}

TEST(SerialDiscovery, LiveSystemThroughUdevMatchesTheTreeReader)
{
    // libudev and the direct reader of the same tree must see the same USB serial devices.
    plat::setSerialDiscoveryRoot("");
    // Sets are compared because the two readers need not list devices in the same order. On a
    // machine with no USB serial devices both are empty and the test passes.
    std::set<std::string> viaUdev;
    for (const SerialDevice_S& d : plat::scanSerialDevices())
    {
        EXPECT_FALSE(d.vendorId.empty());
        viaUdev.insert(d.devNode);
    }
    plat::setSerialDiscoveryRoot("/");
    std::set<std::string> viaTree;
    for (const SerialDevice_S& d : plat::scanSerialDevices())
        viaTree.insert(d.devNode);
    // The root is a process-wide setting, so it is put back before the comparison and later tests
    // do not scan the live tree by accident.
    plat::setSerialDiscoveryRoot("");
    EXPECT_EQ(viaUdev, viaTree);
}
