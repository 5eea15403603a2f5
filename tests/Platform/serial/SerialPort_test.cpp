/*
 * Drives CSerialPort against a simulated logger on a pseudo-terminal, and tests the registry that
 * maps port numbers to device paths. Settings are read back from the terminal itself as well as
 * through getState, so a value that was only remembered would not pass. A failed open is reported
 * by isOpen() alone, whereas using a closed port throws CSerialException with an errno value.
 * Tests that count or compare bytes switch the logger's chatter off, because unasked output would
 * mix with the reply.
 */
#include "Platform/serial/SerialPort.h"
#include "Platform/serial/SerialPortRegistry.h"
#include "support/Poll.h"
#include "support/SimLogger.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{
// The steady clock does not jump when the system time is set, so differences between two calls are
// true durations.
int64_t realMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Asks the terminal through the port's own descriptor. EXPECT is used because ASSERT cannot return
// from a function with a result; on failure the caller gets an all-zero structure.
termios attrs(const CSerialPort& port)
{
    termios t{};
    EXPECT_EQ(tcgetattr(port.fd(), &t), 0);
    return t;
}

// A read waits up to 500 ms in total for its data; the timeout test depends on that value.
void setLoggerTimeouts(CSerialPort& port)
{
    COMMTIMEOUTS t;
    t.ReadTotalTimeoutConstant = 500;
    t.WriteTotalTimeoutConstant = 50;
    port.setTimeouts(t);
    port.setup(8194, 1024);
}
} // namespace

TEST(SerialPort, OpensByNumberRawEightNOneAndCloses)
{
    CSimLogger sim;
    CSerialPort port;
    port.open(sim.portNumber(), 115200, NoParity, 8, OneStopBit, NoFlowControl, false);
    ASSERT_TRUE(port.isOpen());
    const termios t = attrs(port);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // With ICANON off, bytes arrive without waiting for a line end, and with ECHO off the logger
    // does not get its own output back. ICRNL, tested below, would turn carriage returns into line
    // feeds.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    SerialState_S state;
    port.getState(state);
    // getState gives the plain number, while the terminal settings hold the speed code B115200.
    EXPECT_EQ(state.baudRate, 115200u);
    EXPECT_EQ(state.byteSize, 8);
    EXPECT_EQ(state.parity, NOPARITY);
    EXPECT_EQ(state.stopBits, ONESTOPBIT);
    port.close();
    EXPECT_FALSE(port.isOpen());
    port.close(); // twice is harmless
}

TEST(SerialPort, MissingOrBusyPortStaysClosedWithoutException)
{
    CSerialPort port;
    // Numbers are handed out from 1 upwards, so no device is expected to have reached 253.
    EXPECT_NO_THROW(port.open(253));
    EXPECT_FALSE(port.isOpen());
    EXPECT_NO_THROW(port.openPath("/dev/no-such-tty"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_NO_THROW(port.openPath("/dev/null")); // not a terminal
    EXPECT_FALSE(port.isOpen());

    CSimLogger sim;
    CSerialPort first;
    first.open(sim.portNumber());
    ASSERT_TRUE(first.isOpen());
    // The first port holds the terminal exclusively. The failed attempt leaves the second object
    // usable: it opens the same number as soon as the first has closed.
    CSerialPort second;
    EXPECT_NO_THROW(second.open(sim.portNumber()));
    EXPECT_FALSE(second.isOpen());
    first.close();
    second.open(sim.portNumber());
    EXPECT_TRUE(second.isOpen());
    // Opening an open port closes the previous one first.
    second.open(sim.portNumber());
    EXPECT_TRUE(second.isOpen());
}

TEST(SerialPort, FlowControlShowsInTheTerminalSettings)
{
    struct Case
    {
        SerialFlowControl flow;
        bool rtscts;
        bool xonxoff;
    };
    const Case cases[] = {
        {NoFlowControl, false, false},
        {CtsRtsFlowControl, true, false},
        {XonXoffFlowControl, false, true},
        {NoFlowControl, false, false}, // after the two above: switched off again
    };
    CSimLogger sim;
    CSerialPort port;
    // One port object is reopened for each row on the same terminal, so flags set by one row are
    // still there for the next to clear.
    for (const Case& c : cases)
    {
        port.openPath(sim.path(), 9600, NoParity, 8, OneStopBit, c.flow);
        ASSERT_TRUE(port.isOpen());
        const termios t = attrs(port);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts) << c.flow;
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonxoff) << c.flow;
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonxoff) << c.flow;
        SerialState_S s;
        port.getState(s);
        EXPECT_FALSE(s.fOutxDsrFlow);
        EXPECT_FALSE(s.fDsrSensitivity);
        if (c.xonxoff)
        {
            // 0x11 and 0x13 are the ASCII control characters XON and XOFF.
            EXPECT_EQ(t.c_cc[VSTART], 0x11);
            EXPECT_EQ(t.c_cc[VSTOP], 0x13);
            EXPECT_EQ(s.xonLim, 100);
        }
    }
}

TEST(SerialPort, StateChangesReachTheTerminal)
{
    CSimLogger sim;
    CSerialPort port;
    port.openPath(sim.path());
    ASSERT_TRUE(port.isOpen());
    SerialState_S s;
    // The changes start from the current state, so fields not touched here go back as they were
    // read.
    port.getState(s);
    s.baudRate = 921600;
    s.stopBits = TWOSTOPBITS;
    port.setState(s);
    // A pseudo-terminal keeps the speed and stop bits but always reads 8 bits without parity.
    const termios t = attrs(port);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B921600));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    SerialState_S back;
    port.getState(back);
    EXPECT_EQ(back.baudRate, 921600u);
    EXPECT_EQ(back.stopBits, TWOSTOPBITS);
    s.byteSize = 9;
    EXPECT_THROW(port.setState(s), CSerialException);
    // Back to a valid size, so that only the baud rate can cause the next exception.
    s.byteSize = 8;
    s.baudRate = 12345;
    try
    {
        port.setState(s);
        // Reached only when setState returns normally. The try block replaces EXPECT_THROW because
        // the error code is tested too.
        ADD_FAILURE() << "an unknown baud rate was taken";
    }
    catch (const CSerialException& e)
    {
        EXPECT_EQ(e.error(), static_cast<DWORD>(EINVAL));
    }
}

TEST(SerialPort, ReadWithoutDataReturnsZeroAfterTheTimeout)
{
    CSimLogger sim(SimChatter::Off); // nothing may arrive
    CSerialPort port;
    port.openPath(sim.path(), 115200);
    ASSERT_TRUE(port.isOpen());
    setLoggerTimeouts(port);
    char buf[16];
    const int64_t start = realMs();
    EXPECT_EQ(port.read(buf, sizeof buf), 0u);
    const int64_t took = realMs() - start;
    // This leaves 50 ms of slack below the 500 ms that were set. There is no upper limit, so a
    // slow machine cannot fail the test.
    EXPECT_GE(took, 450);
}

TEST(SerialPort, WritesReadsAndCountsWaitingBytes)
{
    CSimLogger sim(SimChatter::Off); // the bytes read are exactly those sent
    SimReply_S row;
    row.request = "PING";
    row.replies = {"PONG,1"};
    sim.addReply(row);
    CSerialPort port;
    port.openPath(sim.path(), 115200);
    ASSERT_TRUE(port.isOpen());
    setLoggerTimeouts(port);
    const std::string q = CSimLogger::frame("PING");
    EXPECT_EQ(port.write(q.data(), static_cast<DWORD>(q.size())), q.size());
    const std::string expected = CSimLogger::frame("PONG,1");
    // Waiting for the whole frame first lets one read return all of it, whatever pieces it arrives
    // in.
    ASSERT_TRUE(
        testenv::pollUntil([&] { return port.bytesWaiting() >= expected.size(); }, std::chrono::seconds(5)));
    std::string got(expected.size(), '\0');
    EXPECT_EQ(port.read(got.data(), static_cast<DWORD>(got.size())), got.size());
    EXPECT_EQ(got, expected);
    // Nothing may follow the frame, which also shows that the logger answered once.
    EXPECT_EQ(port.bytesWaiting(), 0u);
    EXPECT_TRUE(sim.queries().at(0).checksumOk);

    sim.sendRaw("leftover");
    // All 8 bytes of "leftover" must have arrived before the queue is cleared; a late one would
    // survive the clearing and be counted afterwards.
    ASSERT_TRUE(testenv::pollUntil([&] { return port.bytesWaiting() == 8; }, std::chrono::seconds(5)));
    port.clearReadQueue();
    EXPECT_EQ(port.bytesWaiting(), 0u);
}

TEST(SerialPort, CharactersTransmittedOneByOneMakeAQueryTheLoggerAnswers)
{
    CSimLogger sim(SimChatter::Off);
    SimReply_S row;
    row.request = "PING";
    row.replies = {"PONG,1"};
    sim.addReply(row);
    CSerialPort port;
    port.openPath(sim.path(), 115200);
    ASSERT_TRUE(port.isOpen());
    setLoggerTimeouts(port);
    for (char ch : CSimLogger::frame("PING"))
        port.transmitChar(ch);
    const std::string expected = CSimLogger::frame("PONG,1");
    ASSERT_TRUE(testenv::pollUntil([&] { return port.bytesWaiting() >= expected.size(); }, std::chrono::seconds(5)))
        << "waited for the logger's answer to the transmitted query";
    // A single query means that the characters sent one at a time were joined into one frame.
    ASSERT_EQ(sim.queries().size(), 1u);
    EXPECT_EQ(sim.queries()[0].body, "PING");
    EXPECT_TRUE(sim.queries()[0].checksumOk);
}

TEST(SerialPort, ClosedPortThrowsItsError)
{
    CSerialPort port;
    char buf[4];
    try
    {
        port.read(buf, 4);
        ADD_FAILURE() << "read on a closed port did not throw";
    }
    catch (const CSerialException& e)
    {
        EXPECT_EQ(e.error(), static_cast<DWORD>(EBADF));
        wchar_t text[128];
        EXPECT_TRUE(e.getErrorMessage(text, 128));
        EXPECT_STREQ(text, L"Bad file descriptor");
        // Room for three characters and the terminator, so the text is cut to "Bad" and still
        // counts as a success.
        wchar_t shortText[4];
        EXPECT_TRUE(e.getErrorMessage(shortText, 4));
        EXPECT_STREQ(shortText, L"Bad");
        UINT help = 7;
        // With no buffer or a size of zero the call returns false and writes to neither the buffer
        // nor the help value.
        wchar_t untouched[4] = L"xyz";
        EXPECT_FALSE(e.getErrorMessage(nullptr, 10, &help));
        EXPECT_FALSE(e.getErrorMessage(untouched, 0, &help));
        EXPECT_STREQ(untouched, L"xyz");
        EXPECT_EQ(help, 7u);
    }
    EXPECT_THROW(port.bytesWaiting(), CSerialException);
    EXPECT_THROW(port.write("x", 1), CSerialException);
    EXPECT_THROW(port.transmitChar('x'), CSerialException);
    SerialState_S s;
    EXPECT_THROW(port.getState(s), CSerialException);
    // A number that is no known error gives an empty text, not a made-up one.
    EXPECT_EQ(CSerialException(99999).getErrorMessage(), L"");
}

TEST(SerialPort, DetachLeavesTheHandleOpen)
{
    CSimLogger sim;
    CSerialPort port;
    port.openPath(sim.path());
    ASSERT_TRUE(port.isOpen());
    // After detach the descriptor belongs to the caller, which is why the test closes it at the
    // end.
    const int fd = port.detach();
    EXPECT_FALSE(port.isOpen());
    port.close(); // nothing to do
    // F_GETFD fails with -1 on a closed descriptor, so another result proves that it is still
    // open.
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    ::close(fd);
}

TEST(SerialPortRegistry, NumbersAreFirstComeAndKept)
{
    // Other tests in this process may have registered paths, and the expected numbers count from
    // 1.
    plat::clearSerialPortNumbers();
    EXPECT_EQ(plat::serialPortNumber("/dev/serial/by-id/a"), 1);
    EXPECT_EQ(plat::serialPortNumber("/dev/serial/by-id/b"), 2);
    EXPECT_EQ(plat::serialPortNumber("/dev/serial/by-id/a"), 1);
    // A lookup does not register the path: the loop below still gets 3 as its first number.
    EXPECT_EQ(plat::findSerialPortNumber("/dev/serial/by-id/c"), 0);
    EXPECT_EQ(plat::serialPortPath(2), "/dev/serial/by-id/b");
    // A number not yet given, zero and one past the range all lead to an empty path.
    EXPECT_EQ(plat::serialPortPath(3), "");
    EXPECT_EQ(plat::serialPortPath(0), "");
    EXPECT_EQ(plat::serialPortPath(255), "");
    EXPECT_EQ(plat::serialPortNumber(""), 0);
    for (int i = 3; i <= plat::kMaxSerialPortNumber; ++i)
        ASSERT_EQ(plat::serialPortNumber("/dev/ttyUSB" + std::to_string(i)), i);
    // With the table full a new path gets 0; no earlier number is taken away for it.
    EXPECT_EQ(plat::serialPortNumber("/dev/one-too-many"), 0);
    // A full table would leave later tests in this process without numbers.
    plat::clearSerialPortNumbers();
    EXPECT_EQ(plat::serialPortPath(1), "");
}
