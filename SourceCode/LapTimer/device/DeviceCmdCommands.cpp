// The single commands of the standard command set, one method each; their sentences,
// replies and timings are the rows of the catalogue.
#include "AgpsWindow.h"
#include "DevClock.h"
#include "DevModelTable.h"
#include "DeviceCmd.h"
#include "LogRuleList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
// Sent with the progress reports of both the erase and the restore, so this code alone does not
// tell a listener which of the two is running.
constexpr int kProgressErase = 108;

// The body of a row with its arguments.
template <typename... Args> zqAString_C body(CmdId id, Args... args)
{
    // The arguments must fit the row's printf format in number and type; the format is looked up
    // at run time, so the compiler cannot check them. Callers use c_str() on the returned
    // temporary, which lives until the request call it is passed to has ended.
    zqAString_C text;
    if constexpr (sizeof...(Args) == 0)
        text = cmdRow(id).format;
    else
        text.format(cmdRow(id).format, args...);
    return text;
}
} // namespace

// ---- receiver log commands ----

unsigned CDeviceCmd::flashSizeFromId(const char* id, bool alt)
{
    // A null id means that the id could not be read; the smaller size is then assumed.
    if (!id)
        return kFlash4MiB;
    if (alt)
    {
        // The second dialect's logger: ids 1C2017 and 20201710 are its 8 MiB parts.
        return std::strstr(id, "1C2017") || std::strstr(id, "20201710") ? kFlash8MiB : kFlash4MiB;
    }
    // Standard set: characters 5 and 6 give the density, "17" being 8 MiB (so 1C2017 and
    // EF4017 are 8 MiB, C22016 4 MiB).
    return std::strlen(id) >= 6 && id[4] == '1' && id[5] == '7' ? kFlash8MiB : kFlash4MiB;
}

// Sets m_nFlashSize even when the read fails: the null id then gives 4 MiB, and only the result
// tells an assumed size from a detected one.
int CDeviceCmd::queryFlashSize()
{
    zqAString_C id;
    const int result = queryFlashId(id);
    m_nFlashSize = flashSizeFromId(result == kOk ? id.c_str() : nullptr, false);
    return result;
}

int CDeviceCmd::queryFlashId(zqAString_C& id)
{
    const int result = request(CmdId::FlashIdRead, body(CmdId::FlashIdRead).c_str());
    // Field 3 exists because the row demands exactly four fields: name, 3, 9 and the id. On
    // failure the caller's text keeps its old value.
    if (result == kOk)
        id = m_reply[3];
    return result;
}

// Erases the receiver's log and moves the progress from its present percent to progress.end. The
// end is reported on failure and without a port too, so success must be read from the result and
// not from the bar.
int CDeviceCmd::eraseLogMemory(DeviceProgress_S& progress)
{
    reportProgress(progress, kProgressErase);
    if (!m_pPort)
    {
        progress.percent = progress.end;
        reportProgress(progress, kProgressErase);
        return kNoPort;
    }
    // Taken before the request because the callback changes progress.percent; counting from the
    // changed value would add the elapsed time again and again.
    const int start = progress.percent;
    const int result = request(CmdId::Erase, body(CmdId::Erase).c_str(), [&](int64_t elapsed) {
        // One percent per 800 of elapsed time, the poll period of the Erase row. With start 10, an
        // elapsed time of 4000 gives 15.
        const int p = start + static_cast<int>(elapsed / 800);
        // Skips repeats of the same percent and stays below the end, which is left for the final
        // report. The full wait of 100000 would make 125 steps, so a long erase can reach this
        // limit and then stand still.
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

// Restores the receiver first and then, only if that was confirmed, the settings that this model
// keeps elsewhere. No callback is passed, so the progress stands still until the final report.
int CDeviceCmd::restoreDefaults(DeviceProgress_S& progress)
{
    reportProgress(progress, kProgressErase);
    if (!m_pPort)
    {
        progress.percent = progress.end;
        reportProgress(progress, kProgressErase);
        return kNoPort;
    }
    int result = request(CmdId::RestoreDefaults, body(CmdId::RestoreDefaults).c_str());
    if (result == kOk)
    {
        // May be null, hence the test before its capabilities are asked for.
        const DevModelEntry_S* entry = modelEntry();
        const int model = m_nModelId;
        // Writes the defaults through the single receiver commands; withMask also sends log format
        // 0.
        auto receiverDefaults = [&](bool withMask) {
            if (withMask)
                result = setLogFormat(0);
            result = setTimeInterval(kDefaultInterval);
            result = setDistanceInterval(kDefaultInterval);
            result = setSpeedInterval(kDefaultInterval);
        };
        // The order of the cases matters: models 10 to 12 of vendor type 5 get their own command
        // even if their table entry has the log rules capability, and that capability goes before
        // the tests by vendor type. Vendor type 3, model 8, without the capability gets no further
        // command, so the result of the receiver's restore stands.
        if (m_nVendorType == 5 && model >= 10 && model <= 12)
            result = restoreK2800BDefaults();
        else if (entry && entry->has(kCapLogRules))
            result = resetProprietarySettings();
        else if (m_nVendorType == 3)
        {
            // Models 7 to 9 restore everything themselves.
            if (model == 20)
                result = resetProprietarySettings();
            else if (model < 7 || model > 9)
                receiverDefaults(true);
        }
        else if (m_nVendorType == 5)
        {
            // Apart from model 4, the remaining models of this vendor type get the three intervals
            // only; their log format is not written.
            if (model == 4)
                result = resetProprietarySettings();
            else
                receiverDefaults(false);
        }
        else
            receiverDefaults(true);
    }
    // Done after a failed restore as well. It awaits no reply and leaves the result as it is.
    coldRestart();
    progress.percent = progress.end;
    reportProgress(progress, kProgressErase);
    return result;
}

int CDeviceCmd::setLogging(int resume)
{
    return request(CmdId::LoggingOnOff, body(CmdId::LoggingOnOff, resume).c_str());
}

// The mask comes as hexadecimal text, unlike the intervals, which are read as decimal.
int CDeviceCmd::queryLogFormat(int& mask)
{
    const int result = request(CmdId::LogFormatRead, body(CmdId::LogFormatRead).c_str());
    if (result == kOk)
        mask = hexToInt(m_reply[3].c_str());
    return result;
}

int CDeviceCmd::setLogFormat(int mask)
{
    char hex[16];
    // Zero goes out as five digits, other masks as at least four upper-case ones: 0x1F becomes
    // 001F.
    if (mask == 0)
        std::snprintf(hex, sizeof hex, "00000");
    else
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(mask));
    return request(CmdId::SetLogFormat, body(CmdId::SetLogFormat, hex).c_str());
}

// The 3 selects the time interval; 4 and 5 in the next two methods select distance and speed. The
// unit is a tenth, so 50 sends PMTK182,1,3,50 for 5 seconds.
int CDeviceCmd::setTimeInterval(int tenths)
{
    return request(CmdId::SetInterval, body(CmdId::SetInterval, 3, tenths).c_str());
}

int CDeviceCmd::setDistanceInterval(int tenths)
{
    return request(CmdId::SetInterval, body(CmdId::SetInterval, 4, tenths).c_str());
}

int CDeviceCmd::setSpeedInterval(int tenths)
{
    return request(CmdId::SetInterval, body(CmdId::SetInterval, 5, tenths).c_str());
}

// This and the next two methods use the proprietary sentences for the same three criteria, and any
// PNKV182 reply completes them.
int CDeviceCmd::setLogBySeconds(int tenths)
{
    return request(CmdId::LogBySeconds, body(CmdId::LogBySeconds, tenths).c_str());
}

int CDeviceCmd::setLogByDistance(int tenths)
{
    return request(CmdId::LogByDistance, body(CmdId::LogByDistance, tenths).c_str());
}

int CDeviceCmd::setLogBySpeed(int tenths)
{
    return request(CmdId::LogBySpeed, body(CmdId::LogBySpeed, tenths).c_str());
}

namespace
{
// For rows without arguments only, since the format is sent as it stands. The rows used with it
// demand exactly four fields, which makes index 3 valid; out is left alone on failure.
int readIntField3(CDeviceCmd& cmd, CmdId id, int& out)
{
    const int result = cmd.request(id, cmdRow(id).format);
    if (result == CDeviceCmd::kOk)
        out = cmd.reply()[3].toInt();
    return result;
}
} // namespace

int CDeviceCmd::queryTimeInterval(int& tenths)
{
    return readIntField3(*this, CmdId::TimeIntervalRead, tenths);
}

int CDeviceCmd::queryDistanceInterval(int& tenths)
{
    return readIntField3(*this, CmdId::DistanceIntervalRead, tenths);
}

int CDeviceCmd::querySpeedInterval(int& tenths)
{
    return readIntField3(*this, CmdId::SpeedIntervalRead, tenths);
}

int CDeviceCmd::setRecordMethod(int overwrite)
{
    // Any nonzero flag is sent as 1 and zero as 2.
    return request(CmdId::SetRecordMethod, body(CmdId::SetRecordMethod, overwrite ? 1 : 2).c_str());
}

// Returns the number as received, not the flag that setRecordMethod takes: a 2 passed back to it
// would be sent as 1.
int CDeviceCmd::queryRecordMethod(int& method)
{
    return readIntField3(*this, CmdId::RecordMethodRead, method);
}

int CDeviceCmd::queryMemoryUsed(int& bytes)
{
    const int result = request(CmdId::MemoryUsedRead, body(CmdId::MemoryUsedRead).c_str());
    // Hexadecimal like the mask: 0001F000 gives 126976 bytes.
    if (result == kOk)
        bytes = hexToInt(m_reply[3].c_str());
    return result;
}

int CDeviceCmd::queryRecordCount(int& count)
{
    const int result = request(CmdId::RecordCountRead, body(CmdId::RecordCountRead).c_str());
    // Also hexadecimal: 0000012C means 300 records.
    if (result == kOk)
        count = hexToInt(m_reply[3].c_str());
    return result;
}

int CDeviceCmd::queryFixInterval(int& ms)
{
    const int result = request(CmdId::FixIntervalRead, body(CmdId::FixIntervalRead).c_str());
    // The interval is the first field after the name; the row asks for at least six fields, but
    // the others are not used.
    if (result == kOk)
        ms = intField(1);
    return result;
}

int CDeviceCmd::setFixInterval(int ms)
{
    return request(CmdId::SetFixInterval, body(CmdId::SetFixInterval, ms).c_str());
}

int CDeviceCmd::queryFirmware(zqAString_C& text)
{
    const int result = request(CmdId::FirmwareRead, body(CmdId::FirmwareRead).c_str());
    if (result == kOk)
        text = replyJoined();
    return result;
}

// Turns the two week and second pairs of the reply into start and end times. The row demands at
// least six fields, so fields 1 to 5 exist, and the window is untouched on failure.
int CDeviceCmd::queryAgpsStatus(AgpsWindow_S& window)
{
    const int result = request(CmdId::AgpsRead, body(CmdId::AgpsRead).c_str());
    if (result != kOk)
        return result;
    // Week numbers and seconds count from the GPS epoch, 1980-01-06 00:00 UTC.
    std::tm epoch{};
    // tm_year counts from 1900 and tm_mon from 0.
    epoch.tm_year = 80;
    epoch.tm_mon = 0;
    epoch.tm_mday = 6;
    // timegm reads the date as UTC; mktime would shift it by the local time zone.
    const int64_t base = static_cast<int64_t>(timegm(&epoch));
    DevTime_S start, end;
    // The week is widened before the multiplication, as a 32-bit product would overflow from week
    // 3551 on. Week 2000, second 86400 gives 315964800 + 1209600000 + 86400 = 1525651200.
    start.seconds = base + static_cast<int64_t>(intField(2)) * 604800 + intField(3);
    end.seconds = base + static_cast<int64_t>(intField(4)) * 604800 + intField(5);
    // Whole division: 56 gives 14, and a remainder is dropped.
    window.set(intField(1) / 4, start, end);
    return kOk;
}

int CDeviceCmd::clearAgps()
{
    return request(CmdId::AgpsClear, body(CmdId::AgpsClear).c_str());
}

// Returns nothing because no reply is awaited; the row makes a pause of 1000 ms follow, while
// coldRestart has none.
void CDeviceCmd::hotRestart()
{
    request(CmdId::HotRestart, body(CmdId::HotRestart).c_str());
}

void CDeviceCmd::coldRestart()
{
    request(CmdId::ColdRestart, body(CmdId::ColdRestart).c_str());
}

// Sends the command to the device only, followed by the row's pause of 3000 ms; the speed of the
// host's port is not changed here.
void CDeviceCmd::setDeviceBaud(int baudRate)
{
    request(CmdId::SetBaud, body(CmdId::SetBaud, baudRate).c_str());
}

// ---- proprietary commands ----

namespace
{
// Counterpart of readIntField3 for replies with the value in field 2; its rows demand exactly
// three fields.
int readIntField2(CDeviceCmd& cmd, CmdId id, int& out)
{
    const int result = cmd.request(id, cmdRow(id).format);
    if (result == CDeviceCmd::kOk)
        out = cmd.reply()[2].toInt();
    return result;
}
} // namespace

int CDeviceCmd::querySwitchMode(int& mode)
{
    return readIntField2(*this, CmdId::SwitchMode, mode);
}

int CDeviceCmd::queryIntervalsProprietary(int& timeTenths, int& distanceTenths, int& speedTenths)
{
    const int result = request(CmdId::IntervalsK2700MZ, body(CmdId::IntervalsK2700MZ).c_str());
    if (result == kOk)
    {
        // The row demands exactly eight fields, of which only these three are used.
        timeTenths = intField(2);
        distanceTenths = intField(3);
        speedTenths = intField(4);
    }
    return result;
}

int CDeviceCmd::queryDeviceName(zqAString_C& name)
{
    const int result = request(CmdId::NameRead, body(CmdId::NameRead).c_str());
    if (result == kOk)
        name = m_reply[2];
    return result;
}

int CDeviceCmd::setDeviceName(const char* name)
{
    // A null name is sent as an empty one, since %s must not be given a null pointer.
    return request(CmdId::NameWrite, body(CmdId::NameWrite, name ? name : "").c_str());
}

int CDeviceCmd::queryVibration(int& on)
{
    return readIntField2(*this, CmdId::VibrationRead, on);
}

int CDeviceCmd::setVibration(int on)
{
    return request(CmdId::VibrationWrite, body(CmdId::VibrationWrite, on).c_str());
}

int CDeviceCmd::queryBuzzer(int& on)
{
    return readIntField2(*this, CmdId::BuzzerRead, on);
}

int CDeviceCmd::setBuzzer(int on)
{
    return request(CmdId::BuzzerWrite, body(CmdId::BuzzerWrite, on).c_str());
}

int CDeviceCmd::queryOption5(int& on)
{
    return readIntField2(*this, CmdId::Option5Read, on);
}

int CDeviceCmd::setOption5(int on)
{
    return request(CmdId::Option5Write, body(CmdId::Option5Write, on).c_str());
}

int CDeviceCmd::querySpeedDependentLog(int& on, int& lowKmh, int& highKmh)
{
    const int result = request(CmdId::SpeedLogRead, body(CmdId::SpeedLogRead).c_str());
    if (result == kOk)
    {
        // Any nonzero value counts as on. The thresholds stand in fields 6 and 7, which is why the
        // row demands at least eight fields.
        on = intField(2) != 0 ? 1 : 0;
        lowKmh = intField(6);
        highKmh = intField(7);
    }
    return result;
}

int CDeviceCmd::setSpeedDependentLog(int value)
{
    return request(CmdId::SpeedLogSwitch, body(CmdId::SpeedLogSwitch, value).c_str());
}

int CDeviceCmd::setSpeedThresholds(int lowKmh, int highKmh)
{
    return request(CmdId::SpeedLogThresholds, body(CmdId::SpeedLogThresholds, lowKmh, highKmh).c_str());
}

// The entries must be ready-made text and not null; they are put behind "PNKV012," unchanged.
int CDeviceCmd::writeDatedSchedules(const char* entries)
{
    return request(CmdId::DatedWrite, body(CmdId::DatedWrite, entries).c_str());
}

int CDeviceCmd::writeWeeklySchedules(const char* entries)
{
    return request(CmdId::WeeklyWrite, body(CmdId::WeeklyWrite, entries).c_str());
}

int CDeviceCmd::queryDatedSchedules(zqAString_C& text)
{
    const int result = request(CmdId::DatedRead, body(CmdId::DatedRead).c_str());
    // Passed on as one text because the number of entries varies: the row allows 2 to 11 fields
    // here and sets no upper limit for the weekly ones.
    if (result == kOk)
        text = replyJoined();
    return result;
}

int CDeviceCmd::queryWeeklySchedules(zqAString_C& text)
{
    const int result = request(CmdId::WeeklyRead, body(CmdId::WeeklyRead).c_str());
    if (result == kOk)
        text = replyJoined();
    return result;
}

int CDeviceCmd::querySpeedAlarm(int& speedKmh, int& seconds)
{
    const int result = request(CmdId::AlarmRead, body(CmdId::AlarmRead).c_str());
    if (result == kOk)
    {
        speedKmh = intField(2);
        seconds = intField(3);
    }
    return result;
}

// Also serves the second dialect through setSpeedAlarmAlt, so a change here affects both.
int CDeviceCmd::setSpeedAlarm(int speedKmh, int seconds)
{
    return request(CmdId::AlarmWrite, body(CmdId::AlarmWrite, speedKmh, seconds).c_str());
}

// Waits up to 60000 ms per the row and reports no progress; resetAlt sends the same body with a
// wait of its own.
int CDeviceCmd::eraseProprietary()
{
    return request(CmdId::EraseProprietary, body(CmdId::EraseProprietary).c_str());
}

int CDeviceCmd::queryLogRules(std::vector<zqAString_C>& rules)
{
    const int result = request(CmdId::RulesRead, body(CmdId::RulesRead).c_str());
    // Replaces the caller's list with the fields after the first two, one rule per field. The
    // row's minimum of three fields keeps begin() + 2 inside the reply.
    if (result == kOk)
        rules.assign(m_reply.begin() + 2, m_reply.end());
    return result;
}

// Builds the complete body for both dialects, one comma-separated item per rule. An empty list
// gives just the prefix PNKV760,1.
zqAString_C CDeviceCmd::logRulesBody(const CLogRuleList& rules, int capB, int capV, bool alt)
{
    zqAString_C text(alt ? "PNKV760,1" : "PNKV760,1");
    // Shared by the steps below and overwritten each time, so it must be appended before the next
    // one. The longest form, with five ints of up to 11 characters, needs 66 bytes.
    char item[96];
    auto add = [&](const char* fmt, int v) {
        std::snprintf(item, sizeof item, fmt, v);
        text.append(item);
    };
    for (const LogRule_S& r : rules.rules())
    {
        text.appendChar(',');
        if (alt)
        {
            // The second dialect has two fixed forms and writes all values of the chosen one.
            // Speeds 300 and 800 with times 5, 3 and 1 give A1L30H80LT5MT3HT1.
            if (r.flagA == 1)
            {
                std::snprintf(item, sizeof item, "A1L%dH%dLT%dMT%dHT%d", r.lowSpeed / 10, r.highSpeed / 10,
                              r.lowSpeedTime, r.midSpeedTime, r.highSpeedTime);
                text.append(item);
            }
            else
            {
                std::snprintf(item, sizeof item, "T%dD%dS%dA0", r.timeSeconds, r.distanceMetres, r.speedKmh);
                text.append(item);
            }
        }
        else
        {
            // In the standard dialect -1 means not set and the letter is left out; only A is
            // written in any case. A rule with just 5 seconds set and flagA 0 becomes T5A0.
            if (r.timeSeconds != -1)
                add("T%d", r.timeSeconds);
            if (r.distanceMetres != -1)
                add("D%d", r.distanceMetres);
            if (r.speedKmh != -1)
                add("S%d", r.speedKmh);
            add("A%d", r.flagA == 1 ? 1 : 0);
            // The test must come before the division: -1 / 10 is 0 in C++, so an unset speed would
            // go out as L0.
            if (r.lowSpeed != -1)
                add("L%d", r.lowSpeed / 10);
            if (r.highSpeed != -1)
                add("H%d", r.highSpeed / 10);
            if (r.lowSpeedTime != -1)
                add("LT%d", r.lowSpeedTime);
            if (r.midSpeedTime != -1)
                add("MT%d", r.midSpeedTime);
            if (r.highSpeedTime != -1)
                add("HT%d", r.highSpeedTime);
        }
        // Both dialects add B and V only for a model that has the capability; a flag other than 1
        // is then sent as 0.
        if (capB == 1)
            add("B%d", r.flagB == 1 ? 1 : 0);
        if (capV == 1)
            add("V%d", r.flagV == 1 ? 1 : 0);
    }
    return text;
}

int CDeviceCmd::writeLogRules(const CLogRuleList& rules, int capB, int capV)
{
    // The text is already the whole body, prefix included; the row's format is a bare %s and is
    // not used here.
    return request(CmdId::RulesWrite, logRulesBody(rules, capB, capV, false).c_str());
}

int CDeviceCmd::queryFiveHz770(int& on)
{
    return readIntField3(*this, CmdId::FiveHz770Read, on);
}

int CDeviceCmd::setFiveHz770(int on)
{
    return request(CmdId::FiveHz770Write, body(CmdId::FiveHz770Write, on).c_str());
}

int CDeviceCmd::queryOption770(int& on)
{
    return readIntField3(*this, CmdId::Option770Read, on);
}

int CDeviceCmd::setOption770(int on)
{
    return request(CmdId::Option770Write, body(CmdId::Option770Write, on).c_str());
}

int CDeviceCmd::queryHighRateSwitch(int& on)
{
    return readIntField2(*this, CmdId::HighRateRead, on);
}

int CDeviceCmd::setHighRateSwitch(int on)
{
    return request(CmdId::HighRateWrite, body(CmdId::HighRateWrite, on).c_str());
}

// Besides direct use, restoreDefaults calls this for models with log rules and for two single
// models.
int CDeviceCmd::resetProprietarySettings()
{
    return request(CmdId::ResetProprietary, body(CmdId::ResetProprietary).c_str());
}

// ---- K2800B family ----

int CDeviceCmd::queryK2800BSettings(K2800BSettings_S& out)
{
    const int result = request(CmdId::K2800BRead, body(CmdId::K2800BRead).c_str());
    if (result != kOk)
        return result;
    // Only an exact 1 counts as on here, whereas the buzzer query below takes any nonzero value.
    for (int i = 0; i < 3; ++i)
        out.flags[i] = intField(2 + i) == 1 ? 1 : 0;
    // Value and count alternate from field 5 on. The last pair, i = 3, sits in fields 11 and 12,
    // hence the row's minimum of 13 fields.
    for (int i = 0; i < 4; ++i)
    {
        out.values[i] = std::atof(m_reply[5 + 2 * i].c_str());
        out.counts[i] = intField(6 + 2 * i);
    }
    return kOk;
}

int CDeviceCmd::setK2800BFlag(int which, int value)
{
    return request(CmdId::K2800BFlag, body(CmdId::K2800BFlag, which, value).c_str());
}

int CDeviceCmd::setK2800BPair(int which, double value, int count)
{
    char text[48] = "0";
    // Zero and negative values go out as a plain 0, others with one decimal: 12.34 becomes 12.3.
    if (value > 0)
        std::snprintf(text, sizeof text, "%.1f", value);
    return request(CmdId::K2800BPair, body(CmdId::K2800BPair, which, text, count).c_str());
}

int CDeviceCmd::queryK2800BBuzzer(int& buzzer, int& extra)
{
    const int result = request(CmdId::K2800BBuzzerRead, body(CmdId::K2800BBuzzerRead).c_str());
    if (result == kOk)
    {
        // Fields 1 and 2 come before the two switches; the row demands exactly five fields.
        buzzer = intField(3) != 0 ? 1 : 0;
        extra = intField(4) != 0 ? 1 : 0;
    }
    return result;
}

int CDeviceCmd::setK2800BBuzzer(int buzzer, int extra)
{
    return request(CmdId::K2800BBuzzerWrite, body(CmdId::K2800BBuzzerWrite, buzzer, extra).c_str());
}

// The restore step for models 10 to 12 in restoreDefaults; the reply must carry the 9 in field 1.
int CDeviceCmd::restoreK2800BDefaults()
{
    return request(CmdId::K2800BDefaults, body(CmdId::K2800BDefaults).c_str());
}
