/*
 * Drives one serial line through a non-blocking termios descriptor, with the waiting done in poll.
 * Opening by number ends in openPath, which claims the device, makes it raw, then lays the
 * requested settings over what getState reads and hands them to setState. read and write share one
 * pattern: try the transfer, and when nothing moves, let waitReady wait for what is left of the
 * deadline. A descriptor of -1 marks a closed port, on which transfers and settings calls throw
 * EBADF. Settings termios cannot hold are kept in members beside the descriptor.
 */
#include "SerialPort.h"

#include "SerialPortRegistry.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{
struct BaudEntry
{
    DWORD rate;
    speed_t speed;
};

// Searched in both directions, because a speed_t is a code that need not equal the rate. A rate
// not listed here makes setState throw EINVAL, and a terminal running at an unlisted speed reads
// back as 0.
const BaudEntry kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool speedFor(DWORD rate, speed_t& speed)
{
    for (const BaudEntry& b : kBauds)
        if (b.rate == rate)
        {
            speed = b.speed;
            return true;
        }
    return false;
}

DWORD rateFor(speed_t speed)
{
    for (const BaudEntry& b : kBauds)
        if (b.speed == speed)
            return b.rate;
    return 0;
}

// The steady clock keeps the read and write deadlines in place when the system time is changed.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

CSerialPort::~CSerialPort()
{
    close();
}

void CSerialPort::open(int port, DWORD baudRate, SerialParity parity, BYTE dataBits, SerialStopBits stopBits,
                       SerialFlowControl flow, bool /*overlapped*/)
{
    // Closing comes before the lookup, so a number without a path still leaves the earlier port
    // closed.
    close();
    const std::string path = plat::serialPortPath(port);
    if (path.empty())
        return;
    openPath(path, baudRate, parity, dataBits, stopBits, flow);
}

void CSerialPort::openPath(const std::string& path, DWORD baudRate, SerialParity parity, BYTE dataBits,
                           SerialStopBits stopBits, SerialFlowControl flow)
{
    close();
    // O_NONBLOCK keeps the open from waiting for a carrier and stays in force afterwards, so read
    // and write come back at once and leave the waiting to waitReady. O_CLOEXEC matters for the
    // flock too: a copy of the descriptor in a child program would keep the lock held after
    // close().
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // TIOCEXCL keeps other programs out (root passes it), the flock other instances of ours.
    if (!isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0)
    {
        ::close(fd);
        return;
    }
    // Stored before the settings are applied, so that when something below throws, close() or the
    // destructor still releases the descriptor.
    m_fd = fd;
    // Timeouts do not survive a reopen. With all of them 0, a read waits without limit for its
    // full count until setTimeouts is called.
    m_timeouts = COMMTIMEOUTS{};

    // A fresh port is raw: no echo, no line editing, no translation of CR or LF.
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0)
        throwSerialException();
    cfmakeraw(&tio);
    // CLOCAL ignores the modem lines, so a device that raises no carrier still works; CREAD turns
    // the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // With both at 0 the terminal itself never waits for input; read() depends on this to keep its
    // own deadline.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0)
        throwSerialException();

    // Starting from the current state lets fields without an argument, such as the XON and XOFF
    // characters, keep their values.
    SerialState_S state;
    getState(state);
    state.baudRate = baudRate;
    // The two sets of parity values are numbered differently, so a cast would not do: EvenParity
    // is 0, which as a state byte is NOPARITY.
    switch (parity)
    {
    case EvenParity:
        state.parity = EVENPARITY;
        break;
    case MarkParity:
        state.parity = MARKPARITY;
        break;
    case NoParity:
        state.parity = NOPARITY;
        break;
    case OddParity:
        state.parity = ODDPARITY;
        break;
    case SpaceParity:
        state.parity = SPACEPARITY;
        break;
    }
    state.byteSize = dataBits;
    switch (stopBits)
    {
    case OneStopBit:
        state.stopBits = ONESTOPBIT;
        break;
    case OnePointFiveStopBits:
        state.stopBits = ONE5STOPBITS;
        break;
    case TwoStopBits:
        state.stopBits = TWOSTOPBITS;
        break;
    }
    state.fDsrSensitivity = false;
    // Linux has one flag for the RTS/CTS handshake: an RTS handshake left on from before
    // would keep CTS flow control on, so the forms without it drop the handshake of RTS.
    auto rtsAsRead = [&] {
        if (state.fRtsControl == RTS_CONTROL_HANDSHAKE)
            state.fRtsControl = RTS_CONTROL_ENABLE;
    };
    switch (flow)
    {
    case NoFlowControl:
        state.fOutxCtsFlow = false;
        state.fOutxDsrFlow = false;
        state.fOutX = state.fInX = false;
        rtsAsRead();
        break;
    case CtsRtsFlowControl:
        state.fOutxCtsFlow = true;
        state.fOutxDsrFlow = false;
        state.fRtsControl = RTS_CONTROL_HANDSHAKE;
        state.fOutX = state.fInX = false;
        break;
    case CtsDtrFlowControl:
        // CTS flow alone already makes setState turn CRTSCTS on, so whatever the RTS mode was, it
        // makes no difference here.
        state.fOutxCtsFlow = true;
        state.fOutxDsrFlow = false;
        state.fDtrControl = DTR_CONTROL_HANDSHAKE;
        state.fOutX = state.fInX = false;
        break;
    case DsrRtsFlowControl:
        state.fOutxCtsFlow = false;
        state.fOutxDsrFlow = true;
        // The RTS handshake sets CRTSCTS, which covers both directions, so getState afterwards
        // reports CTS flow as on too.
        state.fRtsControl = RTS_CONTROL_HANDSHAKE;
        state.fOutX = state.fInX = false;
        break;
    case DsrDtrFlowControl:
        state.fOutxCtsFlow = false;
        state.fOutxDsrFlow = true;
        state.fDtrControl = DTR_CONTROL_HANDSHAKE;
        state.fOutX = state.fInX = false;
        rtsAsRead();
        break;
    case XonXoffFlowControl:
        state.fOutxCtsFlow = false;
        state.fOutxDsrFlow = false;
        state.fOutX = state.fInX = true;
        state.xonChar = 0x11;
        state.xoffChar = 0x13;
        state.xonLim = 100;
        state.xoffLim = 100;
        rtsAsRead();
        break;
    }
    setState(state);
}

void CSerialPort::close()
{
    // Closing a closed port does nothing, so open, openPath and the destructor can call this
    // without a check.
    if (m_fd < 0)
        return;
    // The exclusive mode is a state of the terminal, not of this handle: lift it so that the
    // next open of a terminal something else still holds open is not refused.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

// The flock and the exclusive mode are not lifted here: they stay with the descriptor the caller
// receives. The object counts as closed afterwards, and its destructor leaves that descriptor
// alone. Gives -1 when no port was open.
int CSerialPort::detach()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

void CSerialPort::throwIfClosed() const
{
    if (m_fd < 0)
        throwSerialException(EBADF);
}

// True means poll reported something, not that data or room is there: POLLHUP and POLLERR arrive
// even when not asked for, so callers look at revents. False means the time ran out.
bool CSerialPort::waitReady(short events, long timeoutMs, short* revents)
{
    for (;;)
    {
        pollfd p{m_fd, events, 0};
        int rc = ::poll(&p, 1, timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            throwSerialException();
        if (rc == 0)
            return false;
        // poll does not fail for a descriptor that is not open but flags it in revents, so it is
        // turned into an exception here.
        if (p.revents & POLLNVAL)
            throwSerialException(EBADF);
        if (revents)
            *revents = p.revents;
        return true;
    }
}

DWORD CSerialPort::read(void* buffer, DWORD count)
{
    throwIfClosed();
    const COMMTIMEOUTS& t = m_timeouts;
    // The one combination in which ReadIntervalTimeout counts. It has to be told apart from a
    // plain total of 0, which means waiting without limit.
    const bool atOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                        t.ReadTotalTimeoutConstant == 0;
    // Widened before multiplying, as the product can exceed 32 bits. A multiplier of 2, a count of
    // 100 and a constant of 50 give 250 ms.
    const int64_t total =
        static_cast<int64_t>(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
    // Set once for the whole call, so bytes that trickle in do not extend the wait.
    const int64_t deadline = nowMs() + total;
    DWORD done = 0;
    bool hungUp = false;
    while (done < count)
    {
        // A raw terminal answers 0 (not EAGAIN) when nothing is queued.
        ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
        if (n > 0)
        {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already gathered are returned rather than lost to the exception; EIO with nothing
        // gathered is thrown.
        if (n < 0 && errno != EAGAIN)
        {
            // A pseudo-terminal whose far end closed reports EIO: the end of the data.
            if (errno == EIO && done > 0)
                break;
            throwSerialException();
        }
        // Reached only when nothing is queued, so stopping here loses no data.
        if (atOnce || hungUp)
            break;
        // Stays negative when the total is 0, which waitReady takes as no limit.
        long wait = -1;
        if (total > 0)
        {
            wait = static_cast<long>(deadline - nowMs());
            if (wait <= 0)
                break;
        }
        short revents = 0;
        if (!waitReady(POLLIN, wait, &revents))
            break;
        // After a hang-up the next read gives what is left, then nothing more will come.
        hungUp = (revents & (POLLHUP | POLLERR)) != 0;
    }
    return done;
}

// Counts bytes the driver has accepted, which may still be waiting to go out; flush() waits for
// those. A count lower than asked means the write timeout ran out, and a total of 0 waits for room
// without limit.
DWORD CSerialPort::write(const void* buffer, DWORD count)
{
    throwIfClosed();
    const COMMTIMEOUTS& t = m_timeouts;
    const int64_t total =
        static_cast<int64_t>(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
    const int64_t deadline = nowMs() + total;
    DWORD done = 0;
    while (done < count)
    {
        ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, count - done);
        if (n > 0)
        {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            throwSerialException();
        long wait = -1;
        if (total > 0)
        {
            wait = static_cast<long>(deadline - nowMs());
            if (wait <= 0)
                break;
        }
        short revents = 0;
        if (!waitReady(POLLOUT, wait, &revents))
            break;
        // Unlike in read, a hang-up throws even when part of the data was accepted, and the caller
        // does not learn how much.
        if (revents & (POLLHUP | POLLERR))
            throwSerialException(EIO);
    }
    return done;
}

void CSerialPort::transmitChar(char ch)
{
    // Only a timeout gives a count other than 1, and EAGAIN reports it; other failures are thrown
    // by write itself.
    if (write(&ch, 1) != 1)
        throwSerialException(EAGAIN);
}

DWORD CSerialPort::bytesWaiting()
{
    throwIfClosed();
    int n = 0;
    if (ioctl(m_fd, FIONREAD, &n) != 0)
        throwSerialException();
    return static_cast<DWORD>(n);
}

void CSerialPort::getState(SerialState_S& state)
{
    throwIfClosed();
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0)
        throwSerialException();
    // The output speed stands for both directions, as setState sets them alike.
    state.baudRate = rateFor(cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE)
    {
    case CS5:
        state.byteSize = 5;
        break;
    case CS6:
        state.byteSize = 6;
        break;
    case CS7:
        state.byteSize = 7;
        break;
    default:
        state.byteSize = 8;
        break;
    }
    // PARENB is tested first because the other two bits only choose the kind of parity. With
    // CMSPAR set, PARODD means mark and its absence space.
    if (!(tio.c_cflag & PARENB))
        state.parity = NOPARITY;
    else if (tio.c_cflag & CMSPAR)
        state.parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        state.parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    // A single bit holds this, so a port set to ONE5STOPBITS reads back as TWOSTOPBITS.
    state.stopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    const bool rtscts = (tio.c_cflag & CRTSCTS) != 0;
    state.fOutxCtsFlow = rtscts;
    // A state set with RTS_CONTROL_DISABLE reads back as RTS_CONTROL_ENABLE, since only the
    // handshake is stored in the terminal.
    state.fRtsControl = rtscts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    state.fOutX = (tio.c_iflag & IXON) != 0;
    state.fInX = (tio.c_iflag & IXOFF) != 0;
    state.xonChar = static_cast<char>(tio.c_cc[VSTART]);
    state.xoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    state.fOutxDsrFlow = m_bDsrFlow;
    state.fDsrSensitivity = m_bDsrSensitivity;
    state.fDtrControl = m_nDtrControl;
    state.xonLim = m_nXonLim;
    state.xoffLim = m_nXoffLim;
}

// Changes a copy of the current settings, so the raw mode and other flags not named here are kept.
// Nothing reaches the terminal before tcsetattr, so a value refused with EINVAL leaves both the
// port and the remembered members as they were.
void CSerialPort::setState(const SerialState_S& state)
{
    throwIfClosed();
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0)
        throwSerialException();
    speed_t speed;
    if (!speedFor(state.baudRate, speed))
        throwSerialException(EINVAL);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag &= ~CSIZE;
    switch (state.byteSize)
    {
    case 5:
        tio.c_cflag |= CS5;
        break;
    case 6:
        tio.c_cflag |= CS6;
        break;
    case 7:
        tio.c_cflag |= CS7;
        break;
    case 8:
        tio.c_cflag |= CS8;
        break;
    default:
        throwSerialException(EINVAL);
    }
    // Cleared together first, so that no bit of the old parity mixes with the new: a leftover
    // CMSPAR would turn odd into mark.
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (state.parity)
    {
    case NOPARITY:
        break;
    case ODDPARITY:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        tio.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SPACEPARITY:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        throwSerialException(EINVAL);
    }
    // One and a half stop bits exist only for 5-bit bytes; termios gives two.
    if (state.stopBits == ONESTOPBIT)
        tio.c_cflag &= ~CSTOPB;
    else
        tio.c_cflag |= CSTOPB;
    if (state.fOutxCtsFlow || state.fRtsControl == RTS_CONTROL_HANDSHAKE)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~CRTSCTS;
    // IXANY goes too, so that only the XON character restarts stopped output.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (state.fOutX)
        tio.c_iflag |= IXON;
    if (state.fInX)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(state.xonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(state.xoffChar);
    // TCSANOW does not wait for queued output; call flush() first when bytes already written must
    // leave with the old settings.
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0)
        throwSerialException();
    // Remembered only once the terminal has taken its part, so a throw above does not leave the
    // two out of step.
    m_bDsrFlow = state.fOutxDsrFlow;
    m_bDsrSensitivity = state.fDsrSensitivity;
    m_nDtrControl = state.fDtrControl;
    m_nXonLim = state.xonLim;
    m_nXoffLim = state.xoffLim;
}

void CSerialPort::getTimeouts(COMMTIMEOUTS& timeouts)
{
    throwIfClosed();
    timeouts = m_timeouts;
}

// Has to follow each open: a closed port throws, and opening resets the timeouts.
void CSerialPort::setTimeouts(const COMMTIMEOUTS& timeouts)
{
    throwIfClosed();
    m_timeouts = timeouts;
}

void CSerialPort::setup(DWORD, DWORD)
{
    throwIfClosed();
}

void CSerialPort::purge(DWORD flags)
{
    throwIfClosed();
    // Abort and clear count alike for each direction. PURGE_RXCLEAR with PURGE_TXCLEAR, 0x8 | 0x4,
    // empties both queues in one call.
    const bool rx = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    const bool tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (!rx && !tx)
        return;
    if (tcflush(m_fd, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH) != 0)
        throwSerialException();
}

void CSerialPort::flush()
{
    throwIfClosed();
    // The write timeouts do not apply here: output held back by flow control keeps this call
    // waiting.
    if (tcdrain(m_fd) != 0)
        throwSerialException();
}
