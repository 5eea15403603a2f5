// The serial loggers' answers to the program's commands: a logger on a pseudo-terminal answers
// every query with the input's bytes, and the command object reads them as a settings read, the
// single queries of the device window and the second dialect's do. The first byte picks the
// logger model, the second what is asked. Every command must end with one of its result codes,
// and what a read keeps must stay within what the program shows (a percentage of 0 to 100, a
// flash size the program knows, a name no longer than a sentence).
#include "FuzzSupport.h"

#include "AgpsWindow.h"
#include "DevClock.h"
#include "DeviceCmd.h"
#include "DeviceInfo.h"
#include "DeviceProgress.h"
#include "SentenceFrame.h"

#include "Platform/serial/SerialPort.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Protocol time runs twenty times faster than real time, and a pause takes none: a wait for an
// answer that never comes ends after a few real milliseconds, while the logger, which answers at
// once, is still heard.
class CFastClock : public devClock_V
{
public:
    int64_t nowMs() override
    {
        const auto real = std::chrono::steady_clock::now() - m_start;
        return std::chrono::duration_cast<std::chrono::milliseconds>(real).count() * 20 + m_nSlept.load();
    }
    void sleepMs(int ms) override { m_nSlept += ms > 0 ? ms : 0; }

private:
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::atomic<int64_t> m_nSlept{0};
};

// The logger's end of the terminal: after each query (a line end) it says the answer.
class CAnsweringLogger
{
public:
    CAnsweringLogger(int master, std::string answer) : m_nMaster(master), m_answer(std::move(answer))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~CAnsweringLogger()
    {
        m_bStop = true;
        m_thread.join();
    }

private:
    void run()
    {
        char buffer[512];
        while (!m_bStop)
        {
            pollfd p{m_nMaster, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN))
                continue;
            const ssize_t n = ::read(m_nMaster, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '\n')
                    say();
        }
    }
    void say()
    {
        size_t sent = 0;
        while (sent < m_answer.size() && !m_bStop)
        {
            const ssize_t n = ::write(m_nMaster, m_answer.data() + sent, m_answer.size() - sent);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    int m_nMaster;
    std::string m_answer;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

struct Model_S
{
    int vendor;
    int model;
    bool alt;
};
// A logger of each kind of settings read: the standard set, the proprietary options, the
// intervals and alarms, the rule list, the second dialect, and the family whose settings come
// in one sentence.
const Model_S kModels[] = {
    {3, 10, false}, {3, 1, false}, {3, 18, false}, {5, 6, false},
    {5, 2, false},  {5, 11, false}, {5, 22, false}, {3, 19, true},
};

bool knownResult(int r)
{
    return r == CDeviceCmd::kOk || r == CDeviceCmd::kNoPort || r == CDeviceCmd::kNoReply ||
           r == CDeviceCmd::kIncomplete || r == CDeviceCmd::kCancelled;
}

void expectKnown(int r, const char* what)
{
    if (!knownResult(r))
        fuzz::fail(std::string(what) + " ended with an unknown result " + std::to_string(r));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::home();
    fuzz::Input in(data, size);
    const Model_S& m = kModels[in.byte() % (sizeof kModels / sizeof kModels[0])];
    const int ask = in.byte() % 3;
    const std::string answer(reinterpret_cast<const char*>(in.rest()), in.restSize());

    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0)
        fuzz::fail("no pseudo-terminal");
    CFastClock clock;
    {
        CAnsweringLogger logger(master, answer);
        auto port = std::make_unique<CSerialPort>();
        port->openPath(name, 115200);
        CDeviceCmd cmd(m.vendor, 7, 115200, clock);
        if ((m.alt ? cmd.attachAlt(std::move(port), m.model) : cmd.attach(std::move(port), m.model)) != 0)
            fuzz::fail("the terminal was not taken");
        if (ask == 0)
        {
            CDeviceInfo info;
            DeviceProgress_S progress;
            expectKnown(m.alt ? cmd.readDeviceConfigAlt(info, progress) : cmd.readDeviceConfig(info, progress),
                        "the settings read");
            if (info.memoryUsedPercent != CDeviceInfo::kNotSet &&
                (info.memoryUsedPercent < 0 || info.memoryUsedPercent > 100))
                fuzz::fail("a memory use outside 0 to 100 percent");
            if (static_cast<size_t>(info.deviceName.length()) > kSentenceBufferSize)
                fuzz::fail("a name longer than a sentence");
            if (progress.percent < 0 || progress.percent > 100)
                fuzz::fail("a bar outside 0 to 100");
        }
        else if (ask == 1)
        {
            expectKnown(m.alt ? cmd.queryFlashSizeAlt() : cmd.queryFlashSize(), "the flash size");
            if (cmd.flashSize() != 0 && cmd.flashSize() != CDeviceCmd::kFlash4MiB &&
                cmd.flashSize() != CDeviceCmd::kFlash8MiB)
                fuzz::fail("a flash size the program does not know");
            int value = 0;
            expectKnown(m.alt ? cmd.queryMemoryUsedAlt(value) : cmd.queryMemoryUsed(value), "the memory used");
            expectKnown(m.alt ? cmd.queryRecordCountAlt(value) : cmd.queryRecordCount(value), "the record count");
            zqAString_C text;
            expectKnown(cmd.queryFirmware(text), "the firmware");
            AgpsWindow_S window;
            expectKnown(cmd.queryAgpsStatus(window), "the assisted-GPS window");
        }
        else
        {
            zqAString_C text;
            expectKnown(cmd.queryDatedSchedules(text), "the dated schedules");
            expectKnown(cmd.queryWeeklySchedules(text), "the weekly schedules");
            std::vector<zqAString_C> rules;
            expectKnown(cmd.queryLogRules(rules), "the log rules");
            int a = 0;
            int b = 0;
            int c = 0;
            expectKnown(cmd.querySpeedDependentLog(a, b, c), "the speed-dependent logging");
            expectKnown(cmd.queryIntervalsProprietary(a, b, c), "the intervals");
            CDeviceCmd::K2800BSettings_S settings;
            expectKnown(cmd.queryK2800BSettings(settings), "the one-sentence settings");
        }
        cmd.release();
    }
    ::close(slave);
    ::close(master);
    return 0;
}
