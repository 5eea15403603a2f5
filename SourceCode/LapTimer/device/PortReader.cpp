/*
 * Opens a serial port with fixed settings and runs the thread that reads it. The owner passes in
 * its own thread and stop flag, and nothing is kept here between calls. Start and stop belong on
 * the owner's thread, as stopping joins the reader.
 */
#include "PortReader.h"

#include "DevClock.h"
#include "GuiServices.h"
#include "Platform/serial/SerialPort.h"

#include <poll.h>

#include <memory>
#include <utility>

void applyLoggerTimeouts(CSerialPort& port)
{
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    // With the multiplier at 0 this is the whole limit for a read, whatever its length.
    timeouts.ReadTotalTimeoutConstant = 500;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 50;
    port.setTimeouts(timeouts);
    port.setup(8194, 1024);
}

std::unique_ptr<CSerialPort> openLoggerPort(int portNumber, int baudRate)
{
    auto port = std::make_unique<CSerialPort>();
    try
    {
        port->open(portNumber, static_cast<DWORD>(baudRate), NoParity, 8, OneStopBit, NoFlowControl, false);
        if (port->isOpen())
            applyLoggerTimeouts(*port);
    }
    catch (const CSerialException&)
    {
        // The port may already be open when its settings are refused; closing it makes the test
        // below return null.
        port->close();
    }
    if (!port->isOpen())
        port.reset();
    return port;
}

void startPortReader(std::thread& reader, std::atomic<bool>& stop, std::function<void()> loop)
{
    // Assigning to a thread that is still joinable would end the program.
    if (reader.joinable())
        return;
    // Lowered before the thread exists, or the loop could see an old stop and end at once.
    stop.store(false, std::memory_order_release);
    reader = guardedThread("startPortReader", std::move(loop));
}

void stopPortReader(std::thread& reader, std::atomic<bool>& stop)
{
    if (!reader.joinable())
        return;
    stop.store(true, std::memory_order_release);
    reader.join();
    stop.store(false, std::memory_order_release);
}

size_t readWaitingBytes(CSerialPort* port, void* buffer, size_t capacity)
{
    if (!port)
        return 0;
    try
    {
        // Asking for no more than is waiting keeps the read from sitting out its 500 ms timeout.
        DWORD waiting = port->bytesWaiting();
        if (waiting == 0)
            return 0;
        if (waiting > capacity)
            waiting = static_cast<DWORD>(capacity);
        return port->read(buffer, waiting);
    }
    catch (const CSerialException&)
    {
        return 0;
    }
}

void waitPortInput(devClock_V& clock, int fd, int waitMs, int napMs)
{
    if (fd < 0)
    {
        clock.sleepMs(napMs);
        return;
    }
    pollfd p{fd, POLLIN, 0};
    // A hung-up port makes poll return at once without input, hence the nap; a plain timeout has
    // already waited.
    if (::poll(&p, 1, waitMs) > 0 && !(p.revents & POLLIN))
        clock.sleepMs(napMs);
}
