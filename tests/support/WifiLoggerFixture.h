#pragma once
// Tests against the simulated WiFi logger on a manual device clock: the settings name it as the
// logger to reach and a client of the program connects to it.

#include "TcpSocketConnect.h"

#include "support/ManualDevClock.h"
#include "support/SimLogger.h"
#include "support/SimWifiLogger.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace testenv
{
class WifiLoggerFixture : public testing::Test
{
protected:
    void TearDown() override;

    // The settings reach the logger, `workFolder` its work folder.
    void reachLogger(const std::string& workFolder);
    // The settings' workspace is a new folder (m_strWorkspace) until TearDown.
    void useWorkspace();
    // Sessions 24060101 to 24060103 of kind 2, best lap 3 in 61.5 s, each with `binBytes` bytes
    // of its last digit as data and "dat<name>" as its .DAT.
    void addSessions(size_t binBytes);
    // A client connects, as one that read the logger's `firmware` when given: 1 once connected.
    int connectClient(const wchar_t* firmware = nullptr);

    CManualDevClock m_clock;
    SimWifiLogger m_sim;
    std::string m_strWorkspace;
    std::unique_ptr<CTcpSocketConnect> m_pClient;
};
} // namespace testenv
