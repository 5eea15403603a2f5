#pragma once
// Finds the USB-serial ports a logger may sit on. Each tty with a USB device above it is a
// port; it gets a number from the port registry (SerialPortRegistry.h) and a description,
// the text the device operations search for. The descriptions are the bridge drivers' names
// as the loggers' drivers call them, given to devices by their USB properties through one
// table (SerialDiscovery.cpp); a device no row fits is described by its USB vendor and
// product names.
//
// The live system is read through libudev. Tests point discovery at a fake tree instead: a
// folder with sys/class/tty, sys/devices, dev/serial/by-id and run/udev/data laid out as on
// the real system, read directly.

#include "Platform/WinTypes.h"

#include <string>
#include <vector>

// One tty with a USB device above it.
struct SerialDevice_S
{
    std::string devNode;  // /dev/ttyUSB0
    std::string byIdPath; // /dev/serial/by-id/<name>, empty when udev made none
    std::string vendorId; // USB ids, four lower-case hex digits
    std::string productId;
    std::string driver;       // kernel driver of the serial interface (cp210x, cdc_acm, ...)
    std::string manufacturer; // USB strings, else udev's hardware database names
    std::string product;

    // The path the port registry keeps: by-id when there is one, so a re-plugged logger keeps
    // its number.
    const std::string& stablePath() const { return byIdPath.empty() ? devNode : byIdPath; }
};

namespace plat
{
// Where discovery reads from: empty for the live system (libudev), else a fake tree's folder.
void setSerialDiscoveryRoot(const std::string& root);
std::string serialDiscoveryRoot();

// Every USB-serial tty, in name order.
std::vector<SerialDevice_S> scanSerialDevices();
// The description the device is found by.
std::wstring serialDeviceDescription(const SerialDevice_S& device);
} // namespace plat

// True for a non-empty text of decimal digits only (and ':' when allowColon).
bool isDigitString(const wchar_t* text, bool allowColon);
// The number of a port name "COM" + digits (case ignored), 0 when the text is no port name.
int comPortNumberFromName(const wchar_t* name, bool allowColon = false);

// Every port (number) and its description, both lists cleared first; false when the devices
// cannot be enumerated.
bool enumComPortsByInterface(std::vector<UINT>& ports, std::vector<std::wstring>& descriptions);
// The Windows "Ports" setup class holds the same devices as the COM-port interface class; here
// both read the one list of USB-serial ttys, so this gives what enumComPortsByInterface gives.
bool enumComPortsByPortsClass(std::vector<UINT>& ports, std::vector<std::wstring>& descriptions);

// Appends to ports the numbers of the ports whose description contains text (exact,
// case-sensitive; a null text takes every port), each number once, at most 256 per call;
// gives how many it appended. The list is not cleared, so a caller can call once per driver
// name and sum the results.
int findComPortsByDescription(const wchar_t* text, std::vector<UINT>& ports);
