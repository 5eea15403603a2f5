/*
 * Points the program's settings at the simulated logger on the loopback address, fills it with
 * sessions and connects a client. Settings outlive a single test, so TearDown() clears the
 * workspace one.
 */
#include "support/WifiLoggerFixture.h"

#include "RegistrySetting.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

namespace testenv
{
namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}
} // namespace

void WifiLoggerFixture::TearDown()
{
    // Empty unless useWorkspace() ran.
    if (!m_strWorkspace.empty())
        CRegistrySetting::g_SetWorkspaceLocation(L"");
}

void WifiLoggerFixture::reachLogger(const std::string& workFolder)
{
    CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
    CRegistrySetting::g_SetWifiPort(m_sim.port());
    CRegistrySetting::g_SetWifiWorkFolder(wide(workFolder));
}

void WifiLoggerFixture::useWorkspace()
{
    m_strWorkspace = makeTempDir("workspace");
    CRegistrySetting::g_SetWorkspaceLocation(wide(m_strWorkspace));
}

void WifiLoggerFixture::addSessions(size_t binBytes)
{
    // name[7] is the last of eight characters, so "24060102" carries `binBytes` copies of '2'.
    for (const char* name : {"24060101", "24060102", "24060103"})
        m_sim.addSession(2, {name, 3, 61.5f, std::string(binBytes, name[7]), std::string("dat") + name});
}

int WifiLoggerFixture::connectClient(const wchar_t* firmware)
{
    // Replaces any earlier client; the firmware must be set before connecting.
    m_pClient = std::make_unique<CTcpSocketConnect>(m_clock);
    if (firmware)
        m_pClient->setFirmwareVersion(firmware);
    return m_pClient->socketConnect();
}
} // namespace testenv
