#pragma once
// What the WLAN manager needs of the system's wireless service: scan, the connections it keeps
// by name, a WPA2 personal connection written with its pass phrase, activate, deactivate and
// the state of the wireless device. Tests put a scripted one in its place.

#include <string>
#include <vector>

namespace plat
{
struct WlanNetwork_S
{
    std::wstring ssid;
    // 0 to 100, as the service reports it.
    int signalQuality = 0;
};

class wlanBackend_V
{
public:
    virtual ~wlanBackend_V() = default;
    // The service answers and has a wireless device.
    virtual bool isOpen() = 0;
    // Asks for a fresh scan without waiting for it, then lists what the service sees now, in
    // its order; false when either step fails.
    virtual bool scan(std::vector<WlanNetwork_S>& networks) = 0;
    virtual bool hasSavedConnection(const std::wstring& ssid) = 0;
    // Creates or replaces the connection named after the SSID, with the pass phrase kept by the
    // service (readable by the system only).
    virtual bool writePskConnection(const std::wstring& ssid, const std::wstring& passPhrase) = 0;
    // Asks the service to bring the connection named after the SSID up; does not wait for it.
    virtual bool activate(const std::wstring& ssid) = 0;
    virtual bool deactivate() = 0;
    virtual bool isConnected() = 0;
};
} // namespace plat
