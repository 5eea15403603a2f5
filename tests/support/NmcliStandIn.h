#pragma once
// A stand-in for nmcli, written into a folder to be put first on PATH: the system's wireless
// service with one wireless device (wlan0), the logger's access point and a home network in
// range, the connections it keeps (a file "saved" in the folder), and a join that is refused
// while the file "refuse" exists there. Every call's arguments are appended to the file "calls",
// one line each.

#include <string>

namespace testenv
{
// Writes <folder>/nmcli (executable) for the access point `ssid`.
void writeNmcliStandIn(const std::string& folder, const std::string& ssid);
} // namespace testenv
