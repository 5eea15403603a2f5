// The second dialect: one logger model takes the receiver's log commands under the
// proprietary prefix and has a reduced set of settings. Its requests have rows of their own,
// so its replies are matched only while it is attached with attachAlt.
#include "DevClock.h"
#include "DevModelTable.h"
#include "DeviceCmd.h"
#include "DeviceInfo.h"

#include <cstring>

namespace
{
constexpr int kProgressRead = 107;
constexpr int kProgressErase = 108;
constexpr int kProgressWrite = 109;
constexpr uint8_t kUnset = CDeviceInfo::kOptionNotSet;

uint8_t flag(int v)
{
    return v != 0 ? 1 : 0;
}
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

int CDeviceCmd::readDeviceConfigAlt(CDeviceInfo& info, DeviceProgress_S& progress)
{
    reportProgress(progress, kProgressRead);
    auto finish = [&](int r) {
        progress.percent = progress.end;
        reportProgress(progress, kProgressRead);
        return r;
    };
    if (!m_pPort)
        return finish(kNoPort);
    info.comPort = m_nPortNumber;
    const DevModelEntry_S* entry = modelEntry();
    auto cap = [&](DevCapability c) { return entry && entry->has(c); };
    int v = 0;

    if (cap(kCapDeviceName))
    {
        zqAString_C name;
        if (queryDeviceName(name) == kOk)
        {
            name.trim();
            if (std::strcmp(name.c_str(), "0") == 0)
                name.clear();
            info.deviceName = name;
            info.deviceNameRead = 1;
        }
        else
            info.deviceNameRead = kUnset;
    }
    if (!cap(kCapLogRules))
    {
        if (cap(kCapVibration))
            info.vibrationDetector = queryVibration(v) == kOk ? flag(v) : kUnset;
        if (cap(kCapBuzzer))
            info.buzzer = queryBuzzer(v) == kOk ? flag(v) : kUnset;
    }
    if (cap(kCapSpeedAlarm))
    {
        int speed = 0, seconds = 0;
        if (querySpeedAlarm(speed, seconds) == kOk)
        {
            info.alarmSpeedKmh = speed;
            info.alarmSeconds = seconds;
            info.speedAlarm = speed != 0 && seconds != 0 ? 1 : 0;
        }
        else
            info.speedAlarm = kUnset;
    }
    if (cap(kCapFiveHzSwitch))
        info.switchAtFiveHz = querySwitchMode(v) == kOk ? flag(v) : kUnset;
    if (cap(kCapOption5))
        info.option5 = queryOption5(v) == kOk ? flag(v) : kUnset;

    progress.percent += (progress.end - progress.percent) / 2;
    reportProgress(progress, kProgressRead);

    int result = queryFlashSizeAlt();
    if (result != kOk)
        return finish(result);
    if (cap(kCapLogRules))
    {
        std::vector<zqAString_C> rules;
        if ((result = queryLogRules(rules)) != kOk)
            return finish(result);
        for (const zqAString_C& r : rules)
            info.logRules.parse(r.c_str());
        info.logRules.rulesRead = 1;
    }
    int used = 0;
    if ((result = queryMemoryUsedAlt(used)) != kOk)
        return finish(result);
    info.memoryUsedBytes = used;
    const double capacity = static_cast<double>(m_nFlashSize / 65536) * 65024.0;
    const int percent = static_cast<int>(static_cast<double>(static_cast<unsigned>(used)) * 100.0 / capacity);
    info.memoryUsedPercent = percent > 99 ? 100 : percent;
    int count = 0;
    if ((result = queryRecordCountAlt(count)) != kOk)
        return finish(result);
    info.recordCount = count;
    return finish(kOk);
}

int CDeviceCmd::writeDeviceConfigAlt(CDeviceInfo& want, DeviceProgress_S& progress)
{
    reportProgress(progress, kProgressWrite);
    auto finish = [&](int r) {
        progress.percent = progress.end;
        reportProgress(progress, kProgressWrite);
        return r;
    };
    CDeviceInfo cur;
    DeviceProgress_S inner;
    int result = readDeviceConfigAlt(cur, inner);
    if (result != kOk)
        return finish(result);
    const DevModelEntry_S* entry = modelEntry();
    auto cap = [&](DevCapability c) { return entry && entry->has(c); };

    if (cap(kCapLogRules))
    {
        // Unread wanted rules would wipe the logger's: they are left as they are.
        if (want.logRules.rulesRead == 1)
            result = writeLogRulesAlt(want.logRules, cap(kCapVibration) ? 1 : 0, cap(kCapBuzzer) ? 1 : 0);
    }
    else if (result == kOk)
    {
        if (cap(kCapVibration) && want.vibrationDetector != kUnset &&
            want.vibrationDetector != cur.vibrationDetector)
            setVibration(want.vibrationDetector);
        if (cap(kCapBuzzer) && want.buzzer != kUnset && want.buzzer != cur.buzzer)
            setBuzzer(want.buzzer);
    }
    if (cap(kCapSpeedAlarm) && result == kOk && want.speedAlarm != kUnset)
        result = writeSpeedAlarm(want, cur, true);
    if (cap(kCapOption5) && result == kOk && want.option5 != kUnset)
        setOption5(want.option5);
    if (cap(kCapDeviceName) && result == kOk && (want.deviceName.length() > 0 || want.deviceNameRead == 1) &&
        std::strcmp(want.deviceName.c_str(), cur.deviceName.c_str()) != 0)
    {
        if (want.deviceName.length() > 31)
            want.deviceName = want.deviceName.mid(0, 31);
        setDeviceName(want.deviceName.length() ? want.deviceName.c_str() : " ");
    }
    return finish(result);
}
