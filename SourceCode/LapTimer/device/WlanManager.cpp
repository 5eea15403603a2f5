/*
 * Scans through the wireless backend, keeps the raw list it gets, and accepts an SSID for a new
 * profile or a connection if that list holds it. A scan therefore has to come before setProfile,
 * connect and connectWithSavedProfile, which itself goes through connect. One mutex guards the
 * backend calls and the list; it is not recursive, so connect lets go of it before calling
 * setProfile.
 */
#include "WlanManager.h"

#include "Platform/wlan/NmcliWlanBackend.h"

#include <algorithm>

CWlanManager& CWlanManager::getInstance()
{
    static CWlanManager instance(std::make_unique<plat::CNmcliWlanBackend>());
    return instance;
}

CWlanManager::CWlanManager(std::unique_ptr<plat::wlanBackend_V> backend, devClock_V& clock)
    : m_backend(std::move(backend)), m_pClock(&clock)
{
    // Settled once here: a null backend or one that is not open leaves scans and connections
    // refused.
    m_bOpen = m_backend && m_backend->isOpen();
}

int CWlanManager::scanNetworks(std::vector<DeviceNetwork_S>& networks)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    networks.clear();
    m_lastList.clear();
    if (!m_bOpen || !m_backend->scan(m_lastList))
    {
        // Whatever a failed scan left behind is dropped, so no SSID counts as listed until a scan
        // succeeds.
        m_lastList.clear();
        return 0;
    }
    const std::wstring prefix = kDevicePrefix;
    for (const plat::WlanNetwork_S& n : m_lastList)
    {
        // The prefix alone (7 characters) is passed over; "KELVRA8-01" is taken.
        if (n.ssid.size() <= prefix.size() || n.ssid.compare(0, prefix.size(), prefix) != 0)
            continue;
        const bool seen = std::any_of(networks.begin(), networks.end(),
                                      [&](const DeviceNetwork_S& d) { return d.ssid.str() == n.ssid; });
        if (!seen)
            networks.push_back({CString(n.ssid), n.signalQuality});
    }
    return static_cast<int>(networks.size());
}

// Takes no lock, so the caller must hold m_mutex. The list searched is the whole scan, not just
// the prefixed networks.
bool CWlanManager::listed(const CString& ssid) const
{
    return std::any_of(m_lastList.begin(), m_lastList.end(),
                       [&](const plat::WlanNetwork_S& n) { return n.ssid == ssid.str(); });
}

int CWlanManager::setProfile(const CString& ssid, const CString& passPhrase)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bOpen || passPhrase.IsEmpty() || !listed(ssid))
        return 0;
    return m_backend->writePskConnection(ssid.str(), passPhrase.str()) ? 1 : 0;
}

int CWlanManager::connect(const CString& ssid, const CString& passPhrase)
{
    {
        // This lock ends with the block because setProfile locks the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bOpen || m_lastList.empty() || !listed(ssid))
            return 0;
    }
    if (!passPhrase.IsEmpty() && !setProfile(ssid, passPhrase))
        return 0;
    // Held through all 7 x 500 ms, so a scan or disconnect from another thread waits up to 3.5
    // seconds.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_backend->activate(ssid.str()))
        return 0;
    // The whole poll time is waited and the state read at its end, so the window's wait is
    // the same whether the device answers at once or late.
    for (int i = 0; i < kConnectPolls; ++i)
        clock().sleepMs(kConnectPollMs);
    return m_backend->isConnected() ? 1 : 0;
}

int CWlanManager::connectWithSavedProfile(const CString& ssid)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ssid.IsEmpty() || !m_bOpen || !m_backend->hasSavedConnection(ssid.str()))
            return 0;
    }
    // The empty pass phrase makes connect skip setProfile, which leaves the saved connection as it
    // is.
    const int connected = connect(ssid, CString());
    if (!connected)
        disconnect();
    return connected;
}

int CWlanManager::disconnect()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bOpen && m_backend->deactivate() ? 1 : 0;
}
