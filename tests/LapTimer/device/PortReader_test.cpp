// The lifecycle the port-owning readers share, against a simulated logger's terminal.
#include "PortReader.h"

#include "Platform/serial/SerialPort.h"
#include "support/Poll.h"
#include "support/SimLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;

TEST(PortReader, ReaderStartsOnceAndStopsByItsFlag)
{
    std::thread reader;
    // A flag an earlier owner left raised does not end the next reader at once.
    std::atomic<bool> stop{true};
    std::atomic<int> runs{0};
    std::atomic<int> steps{0};
    auto loop = [&] {
        ++runs;
        while (!stop.load(std::memory_order_acquire))
        {
            ++steps;
            std::this_thread::sleep_for(1ms);
        }
    };

    startPortReader(reader, stop, loop);
    ASSERT_TRUE(reader.joinable());
    // A second start while the reader runs leaves it alone (no second thread, no abort).
    startPortReader(reader, stop, loop);
    EXPECT_TRUE(testenv::pollUntil([&] { return steps.load() > 2; }, 5s));
    stopPortReader(reader, stop);
    EXPECT_FALSE(reader.joinable());
    EXPECT_FALSE(stop.load()); // lowered for the next start
    EXPECT_EQ(runs.load(), 1);

    stopPortReader(reader, stop); // nothing runs: nothing to do
    startPortReader(reader, stop, loop);
    stopPortReader(reader, stop);
    EXPECT_EQ(runs.load(), 2);
}

TEST(PortReader, AnOpenedPortIsHeldUntilItsOwnerLetsItGo)
{
    CSimLogger sim;
    std::unique_ptr<CSerialPort> port = openLoggerPort(sim.portNumber(), 115200);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->isOpen());
    {
        // Held exclusively while owned.
        CSerialPort other;
        other.openPath(sim.path());
        EXPECT_FALSE(other.isOpen());
    }
    port.reset();
    CSerialPort again;
    again.openPath(sim.path());
    EXPECT_TRUE(again.isOpen());
}

TEST(PortReader, ReadsOnlyWhatWaitsUpToTheCapacity)
{
    CSimLogger sim(SimChatter::Off); // the bytes read are exactly those sent
    CSerialPort port;
    port.openPath(sim.path(), 115200);
    ASSERT_TRUE(port.isOpen());
    char buffer[16] = {};
    EXPECT_EQ(readWaitingBytes(&port, buffer, sizeof buffer), 0u); // nothing waits: no block
    sim.sendRaw("0123456789");
    ASSERT_TRUE(testenv::pollUntil([&] { return port.bytesWaiting() >= 10; }, 5s));
    EXPECT_EQ(readWaitingBytes(&port, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(readWaitingBytes(&port, buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    // A failing port and no port count as no input.
    port.close();
    EXPECT_EQ(readWaitingBytes(&port, buffer, sizeof buffer), 0u);
    EXPECT_EQ(readWaitingBytes(nullptr, buffer, sizeof buffer), 0u);
}
