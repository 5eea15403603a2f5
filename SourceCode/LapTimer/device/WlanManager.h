#pragma once
// Finds the WiFi loggers' access points and joins the computer to one of them through the
// system's wireless service (plat::wlanBackend_V), so the TCP client can reach the device. The
// program keeps no copy of a pass phrase: it goes straight to the service with the connection.
// Any access point named with the loggers' prefix is taken as one (there is nothing to verify
// it by).

#include "DevClock.h"

#include "Platform/mfc/CString.h"
#include "Platform/wlan/WlanBackend.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

struct DeviceNetwork_S
{
    CString ssid;
    int signalQuality = 0;
};

class CWlanManager
{
public:
    // What begins a logger's SSID; the SSID must be longer.
    static constexpr const wchar_t* kDevicePrefix = L"KELVRA8";
    // Polls of the connection state after an accepted connect, 500 ms apart on the manager's clock.
    static constexpr int kConnectPolls = 7;
    static constexpr int kConnectPollMs = 500;

    // The process-wide manager over NetworkManager, made on first use, on the system clock.
    static CWlanManager& getInstance();

    explicit CWlanManager(std::unique_ptr<plat::wlanBackend_V> backend, devClock_V& clock = systemDevClock());

    // The clock of the connect polls; a new one (which must outlive the manager) applies from
    // the next wait on. Those who wait beside the manager (its window) use it too.
    devClock_V& clock() const { return *m_pClock.load(std::memory_order_acquire); }
    void setClock(devClock_V& clock) { m_pClock.store(&clock, std::memory_order_release); }

    // True when the service answered with a wireless device at creation.
    bool isOpen() const { return m_bOpen; }
    // The loggers' access points of a fresh list, each once with its first signal quality;
    // returns how many.
    int scanNetworks(std::vector<DeviceNetwork_S>& networks);
    // 1 when connected with the connection the service keeps under the SSID; a failed attempt
    // disconnects.
    int connectWithSavedProfile(const CString& ssid);
    // 1 when connected afterwards. The SSID must be in the last scan's list (nothing is asked of
    // the service otherwise); a non-empty pass phrase replaces the saved connection first.
    // Blocks for the whole poll time: call it off the GUI thread.
    int connect(const CString& ssid, const CString& passPhrase);
    // 1 when the service accepted the connection of the SSID in the last list.
    int setProfile(const CString& ssid, const CString& passPhrase);
    int disconnect();

private:
    bool listed(const CString& ssid) const;

    std::unique_ptr<plat::wlanBackend_V> m_backend;
    std::atomic<devClock_V*> m_pClock;
    bool m_bOpen = false;
    mutable std::mutex m_mutex;
    std::vector<plat::WlanNetwork_S> m_lastList;
};
