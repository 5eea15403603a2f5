// The second dialect: one logger model takes the receiver's log commands under the
// proprietary prefix and has a reduced set of settings. Its requests have rows of their own,
// so its replies are matched only while it is attached with attachAlt.
#include "DeviceCmd.h"

namespace
{
constexpr int kProgressErase = 108;
} // namespace

int CDeviceCmd::queryFlashSizeAlt()
{
    const int result = request(CmdId::AltFlashIdRead, cmdRow(CmdId::AltFlashIdRead).format);
    m_nFlashSize = flashSizeFromId(result == kOk ? m_reply[3].c_str() : nullptr, true);
    return result;
}

int CDeviceCmd::queryMemoryUsedAlt(int& bytes)
{
    const int result = request(CmdId::AltMemoryUsedRead, cmdRow(CmdId::AltMemoryUsedRead).format);
    if (result == kOk)
        bytes = hexToInt(m_reply[3].c_str());
    return result;
}

int CDeviceCmd::queryRecordCountAlt(int& count)
{
    const int result = request(CmdId::AltRecordCountRead, cmdRow(CmdId::AltRecordCountRead).format);
    if (result == kOk)
        count = hexToInt(m_reply[3].c_str());
    return result;
}

int CDeviceCmd::resetAlt()
{
    return request(CmdId::AltReset, cmdRow(CmdId::AltReset).format);
}

int CDeviceCmd::writeLogRulesAlt(const CLogRuleList& rules, int capB, int capV)
{
    return request(CmdId::AltRulesWrite, logRulesBody(rules, capB, capV, true).c_str());
}

int CDeviceCmd::setSpeedAlarmAlt(int speedKmh, int seconds)
{
    return setSpeedAlarm(speedKmh, seconds);
}

int CDeviceCmd::queryAgpsStatusAlt(AgpsWindow_S& window)
{
    return queryAgpsStatus(window);
}

int CDeviceCmd::eraseLogMemoryAlt(DeviceProgress_S& progress)
{
    reportProgress(progress, kProgressErase);
    if (!m_pPort)
    {
        progress.percent = progress.end;
        reportProgress(progress, kProgressErase);
        return kNoPort;
    }
    const int start = progress.percent;
    const int result = request(CmdId::AltErase, cmdRow(CmdId::AltErase).format, [&](int64_t elapsed) {
        const int p = start + static_cast<int>(elapsed / 400);
        if (p != progress.percent && p < progress.end)
        {
            progress.percent = p;
            reportProgress(progress, kProgressErase);
        }
    });
    progress.percent = progress.end;
    reportProgress(progress, kProgressErase);
    return result;
}
