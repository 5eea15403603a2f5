#pragma once
// One serial port (a USB-serial logger) over termios. Ports are opened by number through the
// port registry (SerialPortRegistry.h), raw 8N1 by default, exclusively: a second open of a
// port in use fails. Reads wait with poll() for the read timeout, so a read with nothing to
// come returns 0 after ReadTotalTimeoutConstant ms.
//
// Every failure of the operating system throws CSerialException with its errno, except open,
// which leaves the port closed when the device is missing or in use. The callers catch the
// exception at every call.
//
// One object may be used by two threads at once: one reading (bytesWaiting, read), the other
// writing. Opening, re-tuning and closing happen only while no other thread uses it.

#include "Platform/WinTypes.h"
#include "SerialException.h"

#include <string>

enum SerialParity
{
    EvenParity = 0,
    MarkParity = 1,
    NoParity = 2,
    OddParity = 3,
    SpaceParity = 4,
};

enum SerialStopBits
{
    OneStopBit = 0,
    OnePointFiveStopBits = 1,
    TwoStopBits = 2,
};

enum SerialFlowControl
{
    NoFlowControl = 0,
    CtsRtsFlowControl = 1,
    CtsDtrFlowControl = 2,
    DsrRtsFlowControl = 3,
    DsrDtrFlowControl = 4,
    XonXoffFlowControl = 5,
};

// The byte values the port state uses for parity, stop bits and the DTR and RTS lines.
enum : BYTE
{
    NOPARITY = 0,
    ODDPARITY = 1,
    EVENPARITY = 2,
    MARKPARITY = 3,
    SPACEPARITY = 4,
    ONESTOPBIT = 0,
    ONE5STOPBITS = 1,
    TWOSTOPBITS = 2,
    DTR_CONTROL_DISABLE = 0,
    DTR_CONTROL_ENABLE = 1,
    DTR_CONTROL_HANDSHAKE = 2,
    RTS_CONTROL_DISABLE = 0,
    RTS_CONTROL_ENABLE = 1,
    RTS_CONTROL_HANDSHAKE = 2,
};

// The port's line settings. Baud rate, byte size, parity, stop bits, CTS/RTS and XON/XOFF
// flow control live in the terminal settings; the DSR and DTR handshakes have no termios
// form on Linux, so their flags and the XON/XOFF limits are only remembered by the object.
struct SerialState_S
{
    DWORD baudRate = 0;
    BYTE byteSize = 8;
    BYTE parity = NOPARITY;
    BYTE stopBits = ONESTOPBIT;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    bool fDsrSensitivity = false;
    BYTE fDtrControl = DTR_CONTROL_ENABLE;
    BYTE fRtsControl = RTS_CONTROL_ENABLE;
    bool fOutX = false;
    bool fInX = false;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    WORD xonLim = 0;
    WORD xoffLim = 0;
};

// In milliseconds, with the meaning the program's callers give them: a read waits at most
// ReadTotalTimeoutMultiplier x count + ReadTotalTimeoutConstant for count bytes (0 and 0:
// without limit); ReadIntervalTimeout = MAXDWORD with both others 0 returns at once with
// what is queued. A write waits likewise for room.
struct COMMTIMEOUTS
{
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

constexpr DWORD MAXDWORD = 0xFFFFFFFF;

class CSerialPort
{
public:
    enum : DWORD
    {
        PURGE_TXABORT = 0x1,
        PURGE_RXABORT = 0x2,
        PURGE_TXCLEAR = 0x4,
        PURGE_RXCLEAR = 0x8,
    };

    CSerialPort() = default;
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the port with that number (closing an open one first). A number without a device,
    // or a device in use, leaves the port closed without an exception; a failure to apply the
    // settings throws and leaves the port open.
    void open(int port, DWORD baudRate = 9600, SerialParity parity = NoParity, BYTE dataBits = 8,
              SerialStopBits stopBits = OneStopBit, SerialFlowControl flow = NoFlowControl,
              bool overlapped = false);
    // The same for a device path.
    void openPath(const std::string& path, DWORD baudRate = 9600, SerialParity parity = NoParity,
                  BYTE dataBits = 8, SerialStopBits stopBits = OneStopBit,
                  SerialFlowControl flow = NoFlowControl);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // Gives up the descriptor without closing it (the caller owns it then).
    int detach();

    // Bytes read: fewer than count (0 too) when the read timeout ran out.
    DWORD read(void* buffer, DWORD count);
    DWORD write(const void* buffer, DWORD count);
    // One byte out at once; throws when it cannot go (closed port, line gone, no room within
    // the write timeout). termios has no slot ahead of the output queue, so the byte follows
    // what is already queued.
    void transmitChar(char ch);
    // Bytes in the input queue.
    DWORD bytesWaiting();

    void getState(SerialState_S& state);
    void setState(const SerialState_S& state);
    void getTimeouts(COMMTIMEOUTS& timeouts);
    void setTimeouts(const COMMTIMEOUTS& timeouts);
    // Queue sizes are the driver's own on Linux; kept for the callers' sake.
    void setup(DWORD inQueue, DWORD outQueue);

    void purge(DWORD flags);
    void clearReadQueue() { purge(PURGE_RXCLEAR); }
    void clearWriteQueue() { purge(PURGE_TXCLEAR); }
    // Waits until everything written has gone out.
    void flush();

    int fd() const { return m_fd; }

private:
    void throwIfClosed() const;
    // Waits up to timeoutMs (negative: for ever) for the descriptor to be ready.
    bool waitReady(short events, long timeoutMs, short* revents = nullptr);

    int m_fd = -1;
    COMMTIMEOUTS m_timeouts;
    // What termios cannot hold (see SerialState_S).
    bool m_bDsrFlow = false;
    bool m_bDsrSensitivity = false;
    BYTE m_nDtrControl = DTR_CONTROL_ENABLE;
    WORD m_nXonLim = 0;
    WORD m_nXoffLim = 0;
};
