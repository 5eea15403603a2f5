#pragma once
// The port enumerations that nothing in the program calls yet, and the finders built
// on them. On Windows each asks another system service which COM ports there are; here a port
// is a number of the port registry (SerialPortRegistry.h), so every form gives the same number
// for the same device. The forms read:
//   enumComPortsByProbe          opens the device of every numbered port
//   enumComPortsByDosDevices     the COM names of the numbered ports whose device is there
//   enumComPortsByDefaultConfig  the USB-serial ttys discovery sees (SerialDiscovery.h)
//   enumComPortsByEnumPorts      the same, listed as port names "COM<n>:"
//   enumComPortsByWmi            the same, with the name of each port
// Each first numbers the USB-serial ttys discovery sees (as enumComPortsByInterface does), so a
// port that is plugged in has a number whichever form is asked first.

#include "Platform/WinTypes.h"

#include <string>
#include <vector>

// Opens the device of each port number (1 to plat::kMaxSerialPortNumber) as CSerialPort opens
// it; a port exists when the open succeeds or fails as a port that is there but busy, locked or
// refusing (probePortFailureShowsPort). Port list cleared first; always true.
bool enumComPortsByProbe(std::vector<UINT>& ports);
// Whether an open that failed with this errno still shows a port: the Windows codes that
// mean a port is there, as Linux gives them (access denied, device failure, sharing violation, time-out).
bool probePortFailureShowsPort(int error);

// The port names "COM<n>" of the numbered ports whose device is there (a tty discovery sees,
// or a character device at the port's path), each taken when it is a port name. Port list
// cleared first, in number order; true.
bool enumComPortsByDosDevices(std::vector<UINT>& ports);

// The numbers, ascending, of the USB-serial ttys discovery sees. Port list cleared first; true.
bool enumComPortsByDefaultConfig(std::vector<UINT>& ports);

// The same ttys, each listed as "COM<n>:" and taken as a port name with its colon. Port list
// cleared first, in discovery's order; true.
bool enumComPortsByEnumPorts(std::vector<UINT>& ports);

// The same ttys with their names, as Windows names a serial port: the description discovery
// gives followed by " (COM<n>)" ("COM<n>" alone for a device without a description). Both lists
// cleared first, parallel; true.
bool enumComPortsByWmi(std::vector<UINT>& ports, std::vector<std::wstring>& names);

// Appends, in ascending order, every port up to 255 that enumComPortsByInterface,
// enumComPortsByPortsClass or enumComPortsByWmi gives with a description containing text
// (exact, case-sensitive; a null text takes every port), each once; gives how many. The list
// is not cleared and not searched: a port already in it is appended again.
int findComPortsByDescriptionAll(const wchar_t* text, std::vector<UINT>& ports);

// Appends the full results of enumComPortsByInterface and then of enumComPortsByPortsClass,
// duplicates kept (here both read the same ttys, so each port comes twice, as it does on
// Windows for a port in both classes); gives the count appended.
int listComPorts(std::vector<UINT>& ports, std::vector<std::wstring>& descriptions);

// Appends the port of every modem slot below CModemInfo::getModemCount whose model name is not
// empty and contains text (case-sensitive; a null text takes every one), when not yet in the
// list; gives how many. A slot without a port (0) gives none.
int findModemPortsByName(const wchar_t* text, std::vector<UINT>& ports);
