/*
 * Turns the USB-serial ttys of the system into numbered, described ports. scanSerialDevices picks
 * one of two readers, libudev or a directory tree, and both fill the same SerialDevice_S records,
 * so the later steps do not depend on the source. enumComPortsByInterface then gets a number for
 * each record's stable path and a description from the rule table, and findComPortsByDescription
 * filters that result by text. Each call scans again; the only state kept here is the root folder,
 * guarded by a mutex.
 */
#include "SerialDiscovery.h"

#include "Platform/Utf.h"
#include "SerialPortRegistry.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <libudev.h>
#include <mutex>

namespace fs = std::filesystem;

namespace
{
// Device descriptions -> USB properties. The device operations search for the first column's
// texts; a device takes the description of the first row whose given properties all match
// (a null column matches anything). Ids are lower-case hex as sysfs writes them.
struct DescriptionRule_S
{
    const wchar_t* description;
    const char* vendorId;
    const char* productId;
    const char* driver;
    const char* productContains;
};

// Order matters, as the first matching row wins: a cdc_acm device with ids 0483 and 5740 is
// described as the STM port even if its product string contains "GPS Receiver". Put narrower rows
// before broader ones.
const DescriptionRule_S kDescriptionRules[] = {
    // Silicon Labs CP210x bridges, whatever ids their maker gave them: the cp210x driver serves
    // them all. The shorter search text "CP210x USB to UART Bridge" is part of this one.
    {L"Silicon Labs CP210x USB to UART Bridge", nullptr, nullptr, "cp210x", nullptr},
    // Loggers whose GPS chipset presents its own USB serial interface (vendor 0e8d), served
    // by the CDC ACM driver.
    {L"GPS USB Serial Interface Driver", "0e8d", nullptr, "cdc_acm", nullptr},
    // STM32 virtual COM port firmware (ST's vendor and VCP product ids), CDC ACM.
    {L"STM Virtual COM Port", "0483", "5740", "cdc_acm", nullptr},
    // The receivers that name themselves so in their USB product string.
    {L"LOCOSYS Technology GPS Receiver", nullptr, nullptr, nullptr, "GPS Receiver"},
    // The personal trackers, likewise by their product string.
    {L"S&T Personal Tracker", nullptr, nullptr, nullptr, "Personal Tracker"},
};

// Limits what findComPortsByDescription adds in one call, not the length of the caller's list.
constexpr int kMaxAppendedPerCall = 256;

// Guards g_root, which is copied in and out under the lock so that no reference to it escapes.
std::mutex g_rootMutex;
std::string g_root;

// Ids and driver must be equal and case counts, which is why both scanners lower-case the ids; the
// product needs only to contain the text. A row with all its columns null would match every
// device.
bool ruleMatches(const DescriptionRule_S& r, const SerialDevice_S& d)
{
    if (r.vendorId && d.vendorId != r.vendorId)
        return false;
    if (r.productId && d.productId != r.productId)
        return false;
    if (r.driver && d.driver != r.driver)
        return false;
    if (r.productContains && d.product.find(r.productContains) == std::string::npos)
        return false;
    return true;
}

std::string lower(std::string s)
{
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// --- The live system, through libudev -------------------------------------------------------

std::string text(const char* s)
{
    return s ? s : "";
}

// Failure to create the context or to enumerate gives an empty list, the same as having no
// devices. Strings that libudev returns belong to its objects, so they are copied into the record
// before the device is released.
std::vector<SerialDevice_S> scanUdev()
{
    std::vector<SerialDevice_S> out;
    udev* u = udev_new();
    if (!u)
        return out;
    udev_enumerate* en = udev_enumerate_new(u);
    if (en && udev_enumerate_add_match_subsystem(en, "tty") >= 0 && udev_enumerate_scan_devices(en) >= 0)
    {
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en))
        {
            // A device can disappear between the enumeration and this call, so a null result is
            // skipped.
            udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
            if (!dev)
                continue;
            // Ttys without a USB device above them, such as virtual terminals, get null here and
            // are left out. The parent belongs to dev and must not be released separately.
            udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
            const char* node = udev_device_get_devnode(dev);
            if (usb && node)
            {
                SerialDevice_S d;
                d.devNode = node;
                d.vendorId = lower(text(udev_device_get_sysattr_value(usb, "idVendor")));
                d.productId = lower(text(udev_device_get_sysattr_value(usb, "idProduct")));
                d.driver = text(udev_device_get_property_value(dev, "ID_USB_DRIVER"));
                // When udev recorded no driver, the nearest parent that has one supplies it. The
                // walk stops short of the USB device itself, so the driver found belongs to
                // something between it and the tty.
                if (d.driver.empty())
                    for (udev_device* p = udev_device_get_parent(dev); p && p != usb;
                         p = udev_device_get_parent(p))
                        if (const char* drv = udev_device_get_driver(p))
                        {
                            d.driver = drv;
                            break;
                        }
                d.manufacturer = text(udev_device_get_sysattr_value(usb, "manufacturer"));
                if (d.manufacturer.empty())
                    d.manufacturer = text(udev_device_get_property_value(dev, "ID_VENDOR_FROM_DATABASE"));
                d.product = text(udev_device_get_sysattr_value(usb, "product"));
                if (d.product.empty())
                    d.product = text(udev_device_get_property_value(dev, "ID_MODEL_FROM_DATABASE"));
                udev_list_entry* link;
                udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(dev))
                {
                    const std::string l = udev_list_entry_get_name(link);
                    // A device can have other links too, such as those by path; the first one with
                    // this prefix is taken.
                    if (l.rfind("/dev/serial/by-id/", 0) == 0)
                    {
                        d.byIdPath = l;
                        break;
                    }
                }
                out.push_back(std::move(d));
            }
            // Also ends the life of usb and the strings read from it, so it has to come after the
            // record is filled.
            udev_device_unref(dev);
        }
    }
    if (en)
        udev_enumerate_unref(en);
    udev_unref(u);
    return out;
}

// --- A tree laid out like the live system, read directly -----------------------------------

std::string readLine(const fs::path& file)
{
    // A file that cannot be opened leaves the line empty, which callers treat as a missing
    // attribute.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// udev's record of a device: its E: properties.
std::string udevProperty(const fs::path& record, const std::string& name)
{
    std::ifstream in(record);
    std::string line;
    // The key includes the equals sign so that a longer property name starting the same way does
    // not match.
    const std::string key = "E:" + name + "=";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return {};
}

std::vector<SerialDevice_S> scanTree(const fs::path& root)
{
    std::vector<SerialDevice_S> out;
    std::error_code ec;
    // The walk below compares resolved device paths with this prefix, so it has to be resolved as
    // well; otherwise a root reached through a symbolic link would match nothing.
    const fs::path sys = fs::weakly_canonical(root / "sys", ec);
    const fs::path classDir = root / "sys/class/tty";
    if (!fs::is_directory(classDir, ec))
        return out;

    // by-id links point at ../../ttyXXX.
    std::vector<std::pair<std::string, std::string>> byId;
    // If the folder cannot be opened the iterator is at its end from the start, and the devices
    // simply get no by-id path.
    for (const auto& e : fs::directory_iterator(root / "dev/serial/by-id", ec))
    {
        // Only the last part of the target is needed: "../../ttyUSB0" is stored as "ttyUSB0". The
        // link itself is recorded without the root folder, in the form the live system uses.
        fs::path target = fs::read_symlink(e.path(), ec);
        if (!ec)
            byId.emplace_back(target.filename().string(),
                              "/dev/serial/by-id/" + e.path().filename().string());
    }

    for (const auto& e : fs::directory_iterator(classDir, ec))
    {
        const std::string name = e.path().filename().string();
        const fs::path devLink = e.path() / "device";
        if (!fs::exists(devLink, ec))
            continue; // virtual terminals have no device
        // Resolves the class entry's link to the real device folder, so that going to the parent
        // path climbs the hardware tree rather than the class folder.
        fs::path dir = fs::canonical(devLink, ec);
        if (ec)
            continue;
        SerialDevice_S d;
        d.devNode = "/dev/" + name;
        // The serial interface's driver, then the USB device above it.
        for (fs::path p = dir; !p.empty() && p.string().rfind(sys.string(), 0) == 0; p = p.parent_path())
        {
            // Taken only while no driver is known, so the one nearest the tty wins. The link's
            // target ends in the driver's name.
            if (d.driver.empty() && fs::is_symlink(p / "driver", ec))
                d.driver = fs::read_symlink(p / "driver", ec).filename().string();
            // The first folder with an idVendor is the USB device; stopping there keeps the ids of
            // a hub further up from being used.
            if (fs::exists(p / "idVendor", ec))
            {
                d.vendorId = lower(readLine(p / "idVendor"));
                d.productId = lower(readLine(p / "idProduct"));
                d.manufacturer = readLine(p / "manufacturer");
                d.product = readLine(p / "product");
                break;
            }
            // The root folder is its own parent, so without this test the walk might not end.
            if (p == p.parent_path())
                break;
        }
        // No vendor id means the walk met no USB device, so this is not a USB-serial port.
        if (d.vendorId.empty())
            continue;
        // The record is named after the device numbers: a dev file reading "188:0" leads to
        // "c188:0".
        const std::string devNumbers = readLine(e.path() / "dev");
        const fs::path record = root / "run/udev/data" / ("c" + devNumbers);
        if (d.manufacturer.empty())
            d.manufacturer = udevProperty(record, "ID_VENDOR_FROM_DATABASE");
        if (d.product.empty())
            d.product = udevProperty(record, "ID_MODEL_FROM_DATABASE");
        for (const auto& [tty, link] : byId)
            if (tty == name)
                d.byIdPath = link;
        out.push_back(std::move(d));
    }
    return out;
}
} // namespace

namespace plat
{
void setSerialDiscoveryRoot(const std::string& root)
{
    std::lock_guard lock(g_rootMutex);
    g_root = root;
}

std::string serialDiscoveryRoot()
{
    std::lock_guard lock(g_rootMutex);
    return g_root;
}

std::vector<SerialDevice_S> scanSerialDevices()
{
    // Copied once, so the choice of reader and the folder it reads agree even if another thread
    // changes the root meanwhile.
    const std::string root = serialDiscoveryRoot();
    std::vector<SerialDevice_S> devices = root.empty() ? scanUdev() : scanTree(root);
    // Makes the order independent of how the devices were enumerated. The comparison is by text,
    // so ttyUSB10 comes before ttyUSB2.
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice_S& a, const SerialDevice_S& b) { return a.devNode < b.devNode; });
    return devices;
}

std::wstring serialDeviceDescription(const SerialDevice_S& device)
{
    for (const DescriptionRule_S& r : kDescriptionRules)
        if (ruleMatches(r, device))
            return r.description;
    // No row matched: manufacturer and product are joined with a space, which is left out when the
    // manufacturer is empty. With neither known, the description is empty.
    std::string name = device.manufacturer;
    if (!device.product.empty())
        name += (name.empty() ? "" : " ") + device.product;
    return utf8ToWide(name);
}
} // namespace plat

bool isDigitString(const wchar_t* text, bool allowColon)
{
    if (!text || !*text)
        return false;
    for (const wchar_t* p = text; *p; ++p)
        if (!(*p >= L'0' && *p <= L'9') && !(allowColon && *p == L':'))
            return false;
    return true;
}

int comPortNumberFromName(const wchar_t* name, bool allowColon)
{
    // The length test guarantees that the three letters and at least one more character exist
    // before they are read.
    if (!name || std::wcslen(name) <= 3)
        return 0;
    if (std::towupper(name[0]) != L'C' || std::towupper(name[1]) != L'O' || std::towupper(name[2]) != L'M')
        return 0;
    if (!isDigitString(name + 3, allowColon))
        return 0;
    // Parsing stops at a colon, so "COM12:" gives 12 when colons are allowed.
    const long n = std::wcstol(name + 3, nullptr, 10);
    // Zero is kept for "no port", so "COM0" is refused too. The upper bound stops a number too
    // large for int from being cut down to a wrong port by the cast.
    return n > 0 && n <= 0x7FFFFFFF ? static_cast<int>(n) : 0;
}

bool enumComPortsByInterface(std::vector<UINT>& ports, std::vector<std::wstring>& descriptions)
{
    ports.clear();
    descriptions.clear();
    const std::vector<SerialDevice_S> devices = plat::scanSerialDevices();
    std::vector<std::string> paths;
    for (const SerialDevice_S& d : devices)
        paths.push_back(d.stablePath());
    // The numbers are matched to devices by position, so paths must hold one entry per device in
    // the same order.
    const std::vector<int> numbers = plat::serialPortNumbers(paths);
    for (size_t i = 0; i < devices.size(); ++i)
    {
        if (numbers[i] <= 0)
            continue; // every number is taken
        // Both lists grow together, so an index means the same port in each, even after a device
        // has been skipped.
        ports.push_back(static_cast<UINT>(numbers[i]));
        descriptions.push_back(plat::serialDeviceDescription(devices[i]));
    }
    return true;
}

bool enumComPortsByPortsClass(std::vector<UINT>& ports, std::vector<std::wstring>& descriptions)
{
    return enumComPortsByInterface(ports, descriptions);
}

int findComPortsByDescription(const wchar_t* text, std::vector<UINT>& ports)
{
    // A separate list is needed because the enumeration clears its outputs, while the caller's
    // ports must be kept.
    std::vector<UINT> found;
    std::vector<std::wstring> descriptions;
    if (!enumComPortsByInterface(found, descriptions))
        return 0;
    int appended = 0;
    // Skipped ports do not count towards the limit, only those appended.
    for (size_t i = 0; i < found.size() && appended < kMaxAppendedPerCall; ++i)
    {
        if (text && descriptions[i].find(text) == std::wstring::npos)
            continue;
        // Checks the numbers from earlier calls as well: with 3 already listed and ports 3 and 4
        // matching, only 4 is added and 1 is returned. That is why summed results do not count a
        // port twice.
        if (std::find(ports.begin(), ports.end(), found[i]) != ports.end())
            continue;
        ports.push_back(found[i]);
        ++appended;
    }
    return appended;
}
