#pragma once
// A folder laid out like the live system's sysfs, /dev/serial/by-id and udev database, for the
// serial discovery (Platform/serial/SerialDiscovery.h reads it once pointed at it), with a few
// USB-serial devices to plug into it. FakeSerialTreeTest points discovery at a fresh tree and
// starts and ends each test with no port numbers.

#include "Platform/serial/SerialDiscovery.h"
#include "Platform/serial/SerialPortRegistry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fakeserial
{
namespace fs = std::filesystem;

struct FakeUsbTty
{
    std::string tty;     // ttyUSB0 / ttyACM0
    std::string usbPort; // 1-2: where it is plugged in
    std::string vendorId;
    std::string productId;
    std::string driver;
    std::string manufacturer;
    std::string product;
    std::string byId; // empty: udev made no by-id link
    std::string devNumbers = "188:0";
    std::string hwdbModel; // udev's hardware database name, for devices without a product string
};

inline void writeTreeFile(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text << "\n";
}

// A folder laid out like the live system's sysfs, /dev/serial/by-id and udev database.
class CFakeSerialTree
{
public:
    CFakeSerialTree() : m_root(testenv::makeTempDir("sysfs"))
    {
        fs::create_directories(m_root / "sys/class/tty");
        fs::create_directories(m_root / "sys/bus/usb-serial/drivers");
        fs::create_directories(m_root / "sys/bus/usb/drivers");
        // A virtual terminal (no device) and a built-in UART (no USB above it): never ports.
        fs::create_directories(m_root / "sys/class/tty/tty0");
        const fs::path uart = m_root / "sys/devices/platform/serial8250/tty/ttyS0";
        fs::create_directories(uart);
        fs::create_directories(m_root / "sys/class/tty/ttyS0");
        fs::create_directory_symlink(m_root / "sys/devices/platform/serial8250",
                                     m_root / "sys/class/tty/ttyS0/device");
    }

    const fs::path& root() const { return m_root; }

    void plug(const FakeUsbTty& d)
    {
        const fs::path usb = m_root / "sys/devices/pci0000:00/0000:00:14.0/usb1" / d.usbPort;
        writeTreeFile(usb / "idVendor", d.vendorId);
        writeTreeFile(usb / "idProduct", d.productId);
        if (!d.manufacturer.empty())
            writeTreeFile(usb / "manufacturer", d.manufacturer);
        if (!d.product.empty())
            writeTreeFile(usb / "product", d.product);
        const fs::path iface = usb / (d.usbPort + ":1.0");
        fs::path serialDevice = iface; // CDC ACM: the interface itself
        fs::path driverDir = m_root / "sys/bus/usb/drivers" / d.driver;
        if (d.tty.rfind("ttyUSB", 0) == 0)
        {
            serialDevice = iface / d.tty; // usb-serial: a port device below the interface
            driverDir = m_root / "sys/bus/usb-serial/drivers" / d.driver;
            fs::create_directories(iface);
            fs::create_directory_symlink(m_root / "sys/bus/usb/drivers/usbserial_generic", iface / "driver");
        }
        fs::create_directories(serialDevice);
        fs::create_directories(driverDir);
        fs::create_directory_symlink(driverDir, serialDevice / "driver");
        const fs::path cls = m_root / "sys/class/tty" / d.tty;
        fs::create_directories(cls);
        fs::create_directory_symlink(serialDevice, cls / "device");
        writeTreeFile(cls / "dev", d.devNumbers);
        if (!d.hwdbModel.empty())
            writeTreeFile(m_root / "run/udev/data" / ("c" + d.devNumbers),
                          "E:ID_MODEL_FROM_DATABASE=" + d.hwdbModel +
                              "\nE:ID_VENDOR_FROM_DATABASE=Some Vendor");
        if (!d.byId.empty())
        {
            fs::create_directories(m_root / "dev/serial/by-id");
            fs::create_symlink("../../" + d.tty, m_root / "dev/serial/by-id" / d.byId);
        }
    }

    void unplug(const FakeUsbTty& d)
    {
        fs::remove_all(m_root / "sys/devices/pci0000:00/0000:00:14.0/usb1" / d.usbPort);
        fs::remove_all(m_root / "sys/class/tty" / d.tty);
        if (!d.byId.empty())
            fs::remove(m_root / "dev/serial/by-id" / d.byId);
    }

private:
    fs::path m_root;
};

inline const FakeUsbTty kCp210x{"ttyUSB0",
                                "1-1",
                                "10c4",
                                "ea60",
                                "cp210x",
                                "Silicon Labs",
                                "CP2102 USB to UART Bridge Controller",
                                "usb-Silicon_Labs_CP2102_0001-if00-port0",
                                "188:0",
                                ""};
inline const FakeUsbTty kChipsetGps{"ttyACM0", "1-2",          "0e8d", "3329",  "cdc_acm",
                                    "",        "GPS Receiver", "",     "166:0", ""};
inline const FakeUsbTty kStm{"ttyACM1",
                             "1-3",
                             "0483",
                             "5740",
                             "cdc_acm",
                             "STMicroelectronics",
                             "Virtual COM Port",
                             "usb-STM_VCP_123-if00",
                             "166:1",
                             ""};
inline const FakeUsbTty kTracker{
    "ttyUSB1", "1-4", "067b", "2303", "pl2303", "Prolific", "S&T Personal Tracker", "", "188:1", ""};
inline const FakeUsbTty kUnknown{"ttyUSB2", "1-5",
                                 "1a86",    "7523",
                                 "ch341",   "",
                                 "",        "usb-1a86_USB_Serial-if00-port0",
                                 "188:2",   "CH340 serial converter"};

class FakeSerialTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plat::clearSerialPortNumbers();
        plat::setSerialDiscoveryRoot(m_tree.root().string());
    }
    void TearDown() override
    {
        plat::setSerialDiscoveryRoot("");
        plat::clearSerialPortNumbers();
    }

    CFakeSerialTree m_tree;
};
} // namespace fakeserial
