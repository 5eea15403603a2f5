#pragma once
// A command object attached to a simulated logger that speaks the whole catalogue, with
// protocol time running fast.

#include "DevClock.h"
#include "DeviceCmd.h"
#include "Platform/serial/SerialPort.h"
#include "support/SimLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace devtest
{
// Protocol time 10 times faster: a 2 s reply wait takes 200 ms, while the simulator still
// answers within a few real milliseconds. Under ThreadSanitizer a loaded machine can hold the
// simulator back longer than that, and a missed reply is resent, which changes the wire.
#ifdef LAPMIRA_SLOW_SANITIZER
constexpr int kTimeFactor = 4;
#else
constexpr int kTimeFactor = 10;
#endif

class DeviceCmdTest : public ::testing::Test
{
protected:
    // Attaches a command object for the vendor's model to a fresh simulator.
    CDeviceCmd& attach(int vendor, int model, bool alt = false)
    {
        m_sim = std::make_unique<CSimLogger>();
        m_sim->enableCatalogue();
        m_cmd = std::make_unique<CDeviceCmd>(vendor, 7, 115200, m_clock);
        const int r = alt ? m_cmd->attachAlt(openSimPort(*m_sim), model) : m_cmd->attach(openSimPort(*m_sim), model);
        EXPECT_EQ(r, 0);
        return *m_cmd;
    }
    // The second dialect's logger (vendor type 3, model 19).
    CDeviceCmd& attachAlt() { return attach(3, 19, true); }
    CSimLogger& sim() { return *m_sim; }
    CDeviceCmd& cmd() { return *m_cmd; }

    CScaledDevClock m_clock{kTimeFactor};
    std::unique_ptr<CSimLogger> m_sim;
    std::unique_ptr<CDeviceCmd> m_cmd;
};

inline std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += x + "\n";
    return s;
}
} // namespace devtest
