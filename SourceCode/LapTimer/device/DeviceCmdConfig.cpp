// Moving a logger's whole configuration between the logger and a CDeviceInfo, in both dialects
// (the second one, attached with attachAlt, has a reduced set). Which questions are asked
// depends on the model's capability bytes and, for a few families, on the vendor type and model
// id. A write reads first and then sends only what is set in the wanted record and differs from
// the logger's: an unset value (-1, 0xFF, a name never read) leaves the logger's setting as it
// is.
#include "DevClock.h"
#include "DevModelTable.h"
#include "DevScheduleCodec.h"
#include "DeviceCmd.h"
#include "DeviceInfo.h"
#include "LogContent.h"

#include <algorithm>
#include <cstring>

namespace
{
// Message number passed to reportProgress by readConfig and the steps under it; the write has its
// own number below.
constexpr int kProgressRead = 107;
constexpr int kProgressWrite = 109;
// Marks a one-byte setting as having no value. The wider fields use CDeviceInfo::kNotSet for the
// same purpose, so a comparison must use the marker that belongs to the field's type.
constexpr uint8_t kUnset = CDeviceInfo::kOptionNotSet;

// Answers capability questions for the attached model. A null entry answers no to everything, so a
// model without a table entry is asked none of the capability-dependent questions.
struct Caps
{
    const DevModelEntry_S* entry;
    bool operator()(DevCapability c) const { return entry && entry->has(c); }
};

// Folds any nonzero answer into 1, so a logger's reply stored in a one-byte field can never be
// mistaken for kUnset (255).
uint8_t flag(int v)
{
    return v != 0 ? 1 : 0;
}

// The on/off settings both dialects share, each one flag of the record that the read fills
// (unset when the logger gives no answer) and the write sends back when the wanted record sets
// it. Both walk this table.
struct SwitchSetting_S
{
    DevCapability cap;
    // Holds 0, 1 or kUnset. It is a pointer to member, so one row serves the record being read,
    // the wanted one and the current one alike.
    uint8_t CDeviceInfo::*field;
    int (CDeviceCmd::*query)(int&);
    int (CDeviceCmd::*set)(int); // null: only read
    bool sendUnchanged;          // sent even when the logger has it already
};

// Indexes into kSwitches. The enumerators must stay in the same order as the table's rows, because
// readSwitch and writeSwitch look a row up by its number and nothing checks the match.
enum SwitchRow_E
{
    swVibration,
    swBuzzer,
    swFiveHzSwitch,
    swOption5,
};

const SwitchSetting_S kSwitches[] = {
    {kCapVibration, &CDeviceInfo::vibrationDetector, &CDeviceCmd::queryVibration, &CDeviceCmd::setVibration, false},
    {kCapBuzzer, &CDeviceInfo::buzzer, &CDeviceCmd::queryBuzzer, &CDeviceCmd::setBuzzer, false},
    {kCapFiveHzSwitch, &CDeviceInfo::switchAtFiveHz, &CDeviceCmd::querySwitchMode, nullptr, false},
    {kCapOption5, &CDeviceInfo::option5, &CDeviceCmd::queryOption5, &CDeviceCmd::setOption5, true},
};

// Loggers with log rules keep vibration and buzzer in the rules instead.
constexpr SwitchRow_E kRuleFreeSwitches[] = {swVibration, swBuzzer};

// Fills one flag from the logger. Without the capability the field is not touched; with it, a
// failed query stores kUnset rather than 0, so that "no answer" is not later taken for "off". The
// failure is not passed on, which keeps these settings optional for the whole read.
void readSwitch(CDeviceCmd& cmd, const Caps& cap, CDeviceInfo& info, SwitchRow_E row)
{
    const SwitchSetting_S& s = kSwitches[row];
    if (!cap(s.cap))
        return;
    int v = 0;
    info.*s.field = (cmd.*s.query)(v) == CDeviceCmd::kOk ? flag(v) : kUnset;
}

// Sends one flag if the wanted record sets it. Wanted 0 against current 1 sends 0; wanted 255
// sends nothing. A current value of 255, from a query that failed, differs from both 0 and 1, so a
// wanted flag is then sent. Rows with a null setter are passed over.
void writeSwitch(CDeviceCmd& cmd, const Caps& cap, const CDeviceInfo& want, const CDeviceInfo& cur, SwitchRow_E row)
{
    const SwitchSetting_S& s = kSwitches[row];
    const uint8_t wanted = want.*s.field;
    if (cap(s.cap) && s.set && wanted != kUnset && (s.sendUnchanged || wanted != cur.*s.field))
        (cmd.*s.set)(wanted);
}

// Leaves both fields as they were on a model with log rules, where readLogRules supplies the rules
// instead.
void readRuleFreeSwitches(CDeviceCmd& cmd, const Caps& cap, CDeviceInfo& info)
{
    if (cap(kCapLogRules))
        return;
    for (SwitchRow_E row : kRuleFreeSwitches)
        readSwitch(cmd, cap, info, row);
}

// Unlike its reading counterpart it does not test kCapLogRules itself; both callers do so before
// calling. A new caller has to keep that test.
void writeRuleFreeSwitches(CDeviceCmd& cmd, const Caps& cap, const CDeviceInfo& want, const CDeviceInfo& cur)
{
    for (SwitchRow_E row : kRuleFreeSwitches)
        writeSwitch(cmd, cap, want, cur, row);
}

// The name as the logger keeps it; "0" is its word for none.
void readDeviceName(CDeviceCmd& cmd, const Caps& cap, CDeviceInfo& info)
{
    if (!cap(kCapDeviceName))
        return;
    zqAString_C name;
    if (cmd.queryDeviceName(name) != CDeviceCmd::kOk)
    {
        // With this marker an empty wanted name is not taken for one the user cleared; nameWanted
        // accepts an empty name only when the flag is 1.
        info.deviceNameRead = kUnset;
        return;
    }
    // Trimming also turns the single blank that sendDeviceName writes for "no name" back into an
    // empty string, so a cleared name reads back as empty.
    name.trim();
    if (std::strcmp(name.c_str(), "0") == 0)
        name.clear();
    info.deviceName = name;
    info.deviceNameRead = 1;
}

// The alarm counts as on only when both numbers are nonzero: 120 km/h with 0 seconds is stored as
// off, though the two numbers are kept as read. writeSpeedAlarm relies on the same convention and
// switches the alarm off by sending two zeros.
void readSpeedAlarm(CDeviceCmd& cmd, CDeviceInfo& info)
{
    int speed = 0, seconds = 0;
    if (cmd.querySpeedAlarm(speed, seconds) != CDeviceCmd::kOk)
    {
        info.speedAlarm = kUnset;
        return;
    }
    info.alarmSpeedKmh = speed;
    info.alarmSeconds = seconds;
    info.speedAlarm = speed != 0 && seconds != 0 ? 1 : 0;
}

// Collects the rules as text first and parses them only after the whole query has succeeded.
// rulesRead is set last, and the write paths refuse to send a rule set that lacks it, so a failed
// query cannot lead to rules being replaced.
int readLogRules(CDeviceCmd& cmd, CDeviceInfo& info)
{
    std::vector<zqAString_C> rules;
    const int result = cmd.queryLogRules(rules);
    if (result != CDeviceCmd::kOk)
        return result;
    for (const zqAString_C& r : rules)
        info.logRules.parse(r.c_str());
    info.logRules.rulesRead = 1;
    return result;
}

// This family has its own commands for flags, value pairs and buzzer, so the read and the write
// both branch on it and must agree on the id range, 10 to 12 inclusive.
bool isK2800B(int vendor, int model)
{
    return vendor == 5 && model >= 10 && model <= 12;
}

// This family reads and writes its time, distance and speed criteria through separate commands;
// both directions use this one test.
bool isK2700MZ(int vendor, int model)
{
    return vendor == 5 && model >= 4 && model <= 6;
}

// A wanted name counts as set when it has text or when it came from a read (the user
// cleared it); it is sent when it differs from the logger's.
bool nameWanted(const Caps& cap, const CDeviceInfo& want, const CDeviceInfo& cur)
{
    return cap(kCapDeviceName) && (want.deviceName.length() > 0 || want.deviceNameRead == 1) &&
           std::strcmp(want.deviceName.c_str(), cur.deviceName.c_str()) != 0;
}

// The name that goes out: at most 31 characters, an empty one as a single blank.
void sendDeviceName(CDeviceCmd& cmd, zqAString_C& name)
{
    // Shortens the caller's string itself, so after a write the wanted record holds the name as it
    // was sent.
    if (name.length() > 31)
        name = name.mid(0, 31);
    cmd.setDeviceName(name.length() ? name.c_str() : " ");
}
} // namespace

// Asks for used memory, then record count, then (main dialect only) the record method, stopping at
// the first failure. result is set by each query, and fields filled before a failure keep their
// new values.
void CDeviceCmd::readMemoryState(CDeviceInfo& info, int& result)
{
    int used = 0;
    result = m_bAlt ? queryMemoryUsedAlt(used) : queryMemoryUsed(used);
    if (result != kOk)
        return;
    info.memoryUsedBytes = used;
    // Only whole 64 KiB blocks count, each with 65024 usable bytes. A flash of 2097152 bytes has
    // 32 blocks, or 2080768 bytes, so 1040384 bytes used gives 50 percent. The division by 65536
    // is meant to be an integer one.
    const double capacity = static_cast<double>(m_nFlashSize / 65536) * 65024.0;
    // A capacity of zero, from a flash size below one block, gives 100 and avoids dividing by
    // zero. The detour through unsigned keeps a count with the top bit set from turning into a
    // negative percentage.
    int percent = capacity > 0
                      ? static_cast<int>(static_cast<double>(static_cast<unsigned>(used)) * 100.0 / capacity)
                      : 100;
    info.memoryUsedPercent = percent > 99 ? 100 : percent;
    int count = 0;
    result = m_bAlt ? queryRecordCountAlt(count) : queryRecordCount(count);
    if (result != kOk)
        return;
    info.recordCount = count;
    // The second dialect ends here, so overwriteWhenFull keeps whatever the record held before.
    if (m_bAlt)
        return;
    int method = 0;
    result = queryRecordMethod(method);
    if (result == kOk)
        info.overwriteWhenFull = method == 1 ? 1 : 0;
}

int CDeviceCmd::readDeviceConfig(CDeviceInfo& info, DeviceProgress_S& progress)
{
    return readConfig(info, progress, false);
}

int CDeviceCmd::readDeviceConfigAlt(CDeviceInfo& info, DeviceProgress_S& progress)
{
    return readConfig(info, progress, true);
}

int CDeviceCmd::writeDeviceConfig(CDeviceInfo& want, DeviceProgress_S& progress)
{
    return writeConfig(want, progress, false);
}

int CDeviceCmd::writeDeviceConfigAlt(CDeviceInfo& want, DeviceProgress_S& progress)
{
    return writeConfig(want, progress, true);
}

// Frame shared by both dialects. Without a port it returns kNoPort and leaves info alone. The
// closing report at progress.end is made on failure too, so a caller's display reaches its end
// either way.
int CDeviceCmd::readConfig(CDeviceInfo& info, DeviceProgress_S& progress, bool alt)
{
    reportProgress(progress, kProgressRead);
    int result = kNoPort;
    if (m_pPort)
    {
        info.comPort = m_nPortNumber;
        result = alt ? readSettingsAlt(info, progress) : readSettings(info, progress);
    }
    progress.percent = progress.end;
    reportProgress(progress, kProgressRead);
    return result;
}

// Reads the logger's settings into a fresh record and sends the differences. If that read fails
// nothing is sent, because there would be nothing sound to compare with. want is not const: the
// steps below may fill in its time criterion or shorten its name.
int CDeviceCmd::writeConfig(CDeviceInfo& want, DeviceProgress_S& progress, bool alt)
{
    reportProgress(progress, kProgressWrite);
    CDeviceInfo cur;
    // A separate progress record for the nested read, so that the read does not move the caller's
    // own percentage to its end.
    DeviceProgress_S inner;
    int result = readConfig(cur, inner, alt);
    if (result == kOk)
        result = alt ? sendSettingsAlt(want, cur) : sendSettings(want, cur);
    progress.percent = progress.end;
    reportProgress(progress, kProgressWrite);
    return result;
}

// Runs in two halves. The first asks for optional settings, where a missing answer normally just
// leaves a field unset; the second asks for what the record cannot do without, and returns at the
// first failure.
int CDeviceCmd::readSettings(CDeviceInfo& info, DeviceProgress_S& progress)
{
    const Caps cap{modelEntry()};
    const int model = m_nModelId;
    int result = kOk;
    int v = 0;

    readDeviceName(*this, cap, info);

    if (isK2800B(m_nVendorType, model))
    {
        K2800BSettings_S s;
        if (queryK2800BSettings(s) == kOk)
        {
            info.option770 = static_cast<uint8_t>(s.flags[0]);
            info.vibrationDetector = static_cast<uint8_t>(s.flags[1]);
            info.k2800Option3 = static_cast<uint8_t>(s.flags[2]);
            for (int i = 0; i < 4; ++i)
            {
                info.k2800Values[i].value = s.values[i];
                info.k2800Values[i].count = s.counts[i];
                // A value above zero counts as on. The write reverses this: a pair marked 0 goes
                // out with value 0 and its count unchanged.
                info.k2800ValueSet[i] = s.values[i] > 0 ? 1 : 0;
            }
        }
        else
        {
            info.option770 = info.vibrationDetector = info.k2800Option3 = kUnset;
            for (int i = 0; i < 3; ++i)
                info.k2800ValueSet[i] = kUnset;
            info.k2800Values[3].value = -1.0;
        }
        int buzzer = 0, extra = 0;
        if (cap(kCapBuzzer) && queryK2800BBuzzer(buzzer, extra) == kOk)
        {
            info.buzzer = static_cast<uint8_t>(buzzer);
            info.buzzerExtra = static_cast<uint8_t>(extra);
        }
    }
    else
    {
        readRuleFreeSwitches(*this, cap, info);
        // Model 20 is the exception among the optional questions: no answer here sets result to
        // kNoReply, which skips the remaining optional questions and ends the read after the
        // half-way report.
        if (model == 20)
        {
            if (queryOption770(v) == kOk)
                info.option770 = flag(v);
            else
            {
                info.option770 = 0;
                result = kNoReply;
            }
        }
        if (cap(kCapSpeedAlarm) && result == kOk)
            readSpeedAlarm(*this, info);
        if (result == kOk)
            readSwitch(*this, cap, info, swFiveHzSwitch);
    }

    if (result == kOk)
        readSwitch(*this, cap, info, swOption5);

    if (cap(kCapSchedules) && result == kOk)
    {
        info.schedules.enabled = 1;
        zqAString_C text;
        if (queryDatedSchedules(text) == kOk)
            decodeDatedSchedules(text.c_str(), info.schedules);
        if (queryWeeklySchedules(text) == kOk)
            decodeWeeklySchedules(text.c_str(), info.schedules);
    }

    // Moves half of what is left: from 20 with an end of 60 the display goes to 40.
    progress.percent += (progress.end - progress.percent) / 2;
    reportProgress(progress, kProgressRead);
    // Everything from here on is essential.
    if (result != kOk)
        return result;

    // The size has to be settled before readMemoryState at the end, which works out its percentage
    // from m_nFlashSize.
    if ((result = queryFlashSize()) != kOk)
        return result;
    int mask = 0;
    if ((result = queryLogFormat(mask)) != kOk)
        return result;
    // The mask is kept whole because the write compares against it; the three flags after it are
    // only single bits picked out of it.
    info.logFormatMask = mask;
    info.logsHeight = (mask >> LOG_BIT_HEIGHT) & 1;
    info.logsSpeed = (mask >> LOG_BIT_SPEED) & 1;
    info.logsRecordReason = (mask >> LOG_BIT_RCR) & 1;

    zqAString_C firmware;
    if ((result = queryFirmware(firmware)) != kOk)
        return result;
    info.firmwareText = firmware;

    // A model has either log rules or the three plain criteria. With rules, the criteria fields of
    // the record are not touched.
    if (cap(kCapLogRules))
    {
        if ((result = readLogRules(*this, info)) != kOk)
            return result;
        if (model == 18)
            info.fiveHzLog = queryHighRateSwitch(v) == kOk ? flag(v) : kUnset;
    }
    else
    {
        if (cap(kCapSpeedThresholds))
        {
            int on = 0, low = 0, high = 0;
            if ((result = querySpeedDependentLog(on, low, high)) != kOk)
                return result;
            info.speedDependentLog = flag(on);
            info.lowSpeedKmh = low;
            info.highSpeedKmh = high;
        }
        // Time, distance and speed arrive in tenths and are kept in whole units: a distance of
        // 1005 becomes 100 metres, the remainder being dropped.
        int t = 0, d = 0, s = 0;
        if (isK2700MZ(m_nVendorType, model))
            result = queryIntervalsProprietary(t, d, s);
        else if ((result = queryTimeInterval(t)) == kOk && (result = queryDistanceInterval(d)) == kOk)
            result = querySpeedInterval(s);
        if (result != kOk)
            return result;
        // A time interval of 1 to 9 tenths is below one second and is recorded as five-Hz logging.
        // So t = 50 gives 5 seconds with five Hz off, and t = 2 takes the other branch.
        // switchAtFiveHz also forces that branch, so it must have been read before this point.
        if ((t == 0 || t > 9) && info.switchAtFiveHz != 1)
        {
            if (cap(kCapFiveHz))
            {
                if (model == 20)
                {
                    if (queryFiveHz770(v) == kOk)
                        info.fiveHzLog = flag(v);
                    // Model 20 keeps its time criterion in tenths.
                    info.logSeconds = t;
                }
                else
                {
                    info.fiveHzLog = 0;
                    info.logSeconds = t / 10;
                }
            }
            else
            {
                info.fiveHzLog = kUnset;
                info.logSeconds = t / 10;
            }
        }
        else
        {
            info.fiveHzLog = 1;
            info.logSeconds = model == 20 ? t : 0;
        }
        info.logMetres = static_cast<int>(static_cast<unsigned>(d) / 10);
        info.logSpeedKmh = static_cast<int>(static_cast<unsigned>(s) / 10);
    }

    readMemoryState(info, result);
    return result;
}

// Sends in a fixed order: record method, log content, criteria or rules, switches and alarm,
// schedules, name. result carries the first failure forward and holds back the steps that test it.
int CDeviceCmd::sendSettings(CDeviceInfo& want, const CDeviceInfo& cur)
{
    int result = kOk;

    const Caps cap{modelEntry()};
    const int model = m_nModelId;
    const bool mz = isK2700MZ(m_nVendorType, model);
    bool rulesWritten = false;

    // Record method.
    bool skipTo5 = false;
    if (want.overwriteWhenFull != kUnset && want.overwriteWhenFull != cur.overwriteWhenFull)
    {
        result = setRecordMethod(want.overwriteWhenFull == 1);
        // A refused record method holds back the log content and the criteria or rules below.
        skipTo5 = result != kOk;
    }

    // Log content.
    if (!skipTo5 && want.logFormatMask != CDeviceInfo::kNotSet)
    {
        // The wanted mask is a starting point only: time, validity, position, height, speed and
        // record reason are switched on whatever it says. Models capable of five Hz also get
        // milliseconds, since several of their records can fall within the same second.
        LogContent_S content;
        content.fromMask(want.logFormatMask);
        content.setUtc(1);
        content.setValid(1);
        content.lat = content.lon = content.height = content.speed = content.rcr = 1;
        if (cap(kCapFiveHz))
            content.setMs(1);
        int mask = content.toMask();
        if (mask != cur.logFormatMask)
        {
            // Elevation, azimuth and signal strength are details of a satellite, so they are
            // dropped when the satellite id is not logged.
            if (!(mask & (1 << LOG_BIT_SID)))
                mask &= ~((1 << LOG_BIT_ELE) | (1 << LOG_BIT_AZI) | (1 << LOG_BIT_SNR));
            result = setLogFormat(mask);
        }
    }

    if (!skipTo5 && result == kOk)
    {
        if (cap(kCapLogRules))
        {
            // Both sides must have been read. Otherwise an empty wanted set would go out in place
            // of the rules the logger holds.
            if (cur.logRules.rulesRead == 1 && want.logRules.rulesRead == 1)
            {
                result = writeLogRules(want.logRules, cap(kCapVibration) ? 1 : 0, cap(kCapBuzzer) ? 1 : 0);
                // Records that rules were sent, whatever the outcome; the end of the method uses
                // it to decide on a restart.
                rulesWritten = true;
            }
            if (model == 18 && result == kOk && want.fiveHzLog != kUnset && want.fiveHzLog != cur.fiveHzLog)
                result = setHighRateSwitch(want.fiveHzLog == 1 ? 1 : 0);
        }
        else
            result = writeCriteria(want, cur, mz);
    }

    if (isK2800B(m_nVendorType, model))
    {
        if (result == kOk)
        {
            // The two arrays run in parallel, and the position gives the setting's number: flags
            // are 1 to 3, and the value pairs that follow are 4 to 7. Reordering either array
            // would write a value to the wrong setting.
            const uint8_t wanted[3] = {want.option770, want.vibrationDetector, want.k2800Option3};
            const uint8_t current[3] = {cur.option770, cur.vibrationDetector, cur.k2800Option3};
            for (int i = 0; i < 3; ++i)
                if (wanted[i] != kUnset && wanted[i] != current[i])
                    setK2800BFlag(i + 1, wanted[i]);
            for (int i = 0; i < 4; ++i)
                if (want.k2800ValueSet[i] != kUnset)
                    setK2800BPair(4 + i, want.k2800ValueSet[i] == 1 ? want.k2800Values[i].value : 0,
                                  want.k2800Values[i].count);
            if (cap(kCapBuzzer) && (want.buzzer != kUnset || want.buzzerExtra != kUnset))
            {
                // An unset one of the two keeps the logger's value.
                const uint8_t b = want.buzzer != kUnset ? want.buzzer : cur.buzzer;
                const uint8_t e = want.buzzerExtra != kUnset ? want.buzzerExtra : cur.buzzerExtra;
                setK2800BBuzzer(b == 1 ? 1 : 0, e == 1 ? 1 : 0);
            }
        }
    }
    else
    {
        if (!cap(kCapLogRules) && result == kOk)
            writeRuleFreeSwitches(*this, cap, want, cur);
        // The alarm is sent whenever the wanted record sets it, without comparing it with the
        // logger's.
        if (cap(kCapSpeedAlarm) && result == kOk && want.speedAlarm != kUnset)
            result = writeSpeedAlarm(want, cur, false);
        if (model == 20 && want.option770 != kUnset)
            setOption770(want.option770 == 1 ? 1 : 0);
    }

    if (result == kOk)
        writeSwitch(*this, cap, want, cur, swOption5);

    if (cap(kCapSchedules) && result == kOk && want.schedules.enabled == 1)
    {
        // Both lists are encoded from the same schedules object and sent without comparison. Each
        // encoded string is a temporary that lives until its statement ends, so its c_str() is
        // valid for the call but must not be stored.
        writeDatedSchedules(encodeDatedSchedules(want.schedules).c_str());
        writeWeeklySchedules(encodeWeeklySchedules(want.schedules).c_str());
    }

    // The name goes last, after a pause of one second. The restart belongs to the other branch: it
    // is made when rules were sent and no name follows.
    if (result == kOk && nameWanted(cap, want, cur))
    {
        clock().sleepMs(1000);
        sendDeviceName(*this, want.deviceName);
    }
    else if (rulesWritten)
        hotRestart();
    return result;
}

// The reduced read: it asks for no log format, firmware or recording criteria, so those fields
// keep what the record held. The optional questions cannot fail it; flash size, log rules and
// memory state can.
int CDeviceCmd::readSettingsAlt(CDeviceInfo& info, DeviceProgress_S& progress)
{
    const Caps cap{modelEntry()};

    readDeviceName(*this, cap, info);
    readRuleFreeSwitches(*this, cap, info);
    if (cap(kCapSpeedAlarm))
        readSpeedAlarm(*this, info);
    readSwitch(*this, cap, info, swFiveHzSwitch);
    readSwitch(*this, cap, info, swOption5);

    progress.percent += (progress.end - progress.percent) / 2;
    reportProgress(progress, kProgressRead);

    // Comes before readMemoryState for the same reason as in readSettings: the percentage needs
    // the flash size.
    int result = queryFlashSizeAlt();
    if (result != kOk)
        return result;
    if (cap(kCapLogRules) && (result = readLogRules(*this, info)) != kOk)
        return result;
    readMemoryState(info, result);
    return result;
}

// Counterpart of readSettingsAlt, and limited to what that one reads: rules or the two switches,
// speed alarm, option 5 and name. Record method, log content and criteria of the wanted record are
// ignored here.
int CDeviceCmd::sendSettingsAlt(CDeviceInfo& want, const CDeviceInfo& cur)
{
    int result = kOk;
    const Caps cap{modelEntry()};

    if (cap(kCapLogRules))
    {
        // Unread wanted rules would wipe the logger's: they are left as they are.
        if (want.logRules.rulesRead == 1)
            result = writeLogRulesAlt(want.logRules, cap(kCapVibration) ? 1 : 0, cap(kCapBuzzer) ? 1 : 0);
    }
    else
        writeRuleFreeSwitches(*this, cap, want, cur);
    if (cap(kCapSpeedAlarm) && result == kOk && want.speedAlarm != kUnset)
        result = writeSpeedAlarm(want, cur, true);
    if (result == kOk)
        writeSwitch(*this, cap, want, cur, swOption5);
    if (result == kOk && nameWanted(cap, want, cur))
        sendDeviceName(*this, want.deviceName);
    return result;
}

// An alarm that is wanted on takes each unset number from the logger's record: wanted speed 90
// with seconds unset and a current 10 sends 90 and 10. Any other state sends 0 and 0, which means
// off.
int CDeviceCmd::writeSpeedAlarm(const CDeviceInfo& want, const CDeviceInfo& cur, bool alt)
{
    int speed = 0, seconds = 0;
    if (want.speedAlarm == 1)
    {
        speed = want.alarmSpeedKmh != CDeviceInfo::kNotSet ? want.alarmSpeedKmh : cur.alarmSpeedKmh;
        seconds = want.alarmSeconds != CDeviceInfo::kNotSet ? want.alarmSeconds : cur.alarmSeconds;
    }
    return alt ? setSpeedAlarmAlt(speed, seconds) : setSpeedAlarm(speed, seconds);
}

// Sends the recording criteria of a model without log rules. Speed-dependent logging comes first,
// then either five-Hz logging or the three plain criteria.
int CDeviceCmd::writeCriteria(CDeviceInfo& want, const CDeviceInfo& cur, bool mz)
{
    const Caps cap{modelEntry()};
    const int model = m_nModelId;
    int result = kOk;

    if (cap(kCapSpeedThresholds))
    {
        if (want.speedDependentLog != kUnset && want.speedDependentLog != cur.speedDependentLog)
        {
            result = setSpeedDependentLog(want.speedDependentLog);
            if (result != kOk)
                return result;
        }
        // The two thresholds go out in one command, so both must be set, and a change in either
        // resends both.
        if (want.speedDependentLog == 1 && want.lowSpeedKmh != CDeviceInfo::kNotSet &&
            want.highSpeedKmh != CDeviceInfo::kNotSet &&
            (want.lowSpeedKmh != cur.lowSpeedKmh || want.highSpeedKmh != cur.highSpeedKmh))
            return setSpeedThresholds(want.lowSpeedKmh, want.highSpeedKmh);
    }

    // All three criteria off: the logger would record nothing, so the time criterion is
    // filled in. Unset ones (-1) mean "leave as is" and fill nothing in.
    auto below1 = [&] { return want.logSeconds == 0 && want.logMetres == 0 && want.logSpeedKmh == 0; };
    if (cap(kCapFiveHz) && want.fiveHzLog == 1)
    {
        if (mz)
        {
            if (model != 4 || want.switchAtFiveHz != 1)
            {
                result = setLogBySeconds(2);
                if (result == kOk && (result = setLogByDistance(0)) == kOk)
                    result = setLogBySpeed(0);
            }
            else if ((result = setLogByDistance(0)) == kOk)
                result = setLogBySpeed(0);
        }
        else if (model == 20)
        {
            if ((result = setFiveHz770(1)) == kOk && (result = setTimeInterval(2)) == kOk &&
                (result = setDistanceInterval(0)) == kOk)
                result = setSpeedInterval(0);
        }
        int fix = 0;
        result = queryFixInterval(fix);
        if (result == kOk)
        {
            // Five records a second need a fix at least every 200 ms (1000 / 200 = 5). A slower
            // fix rate is therefore raised first, and the time interval of 2 tenths, 0.2 s,
            // follows only if that succeeded.
            if (fix <= 200)
                result = setTimeInterval(2);
            else if ((result = setFixInterval(200)) == kOk)
                result = setTimeInterval(2);
        }
        return result;
    }
    if (cap(kCapFiveHz))
    {
        if (model == 20)
        {
            // Model 20 takes its criteria as they are, without comparing; unset ones stay.
            if ((result = setFiveHz770(0)) != kOk)
                return result;
            if (want.logSeconds != CDeviceInfo::kNotSet &&
                (result = setTimeInterval(want.logSeconds == 0 ? 50 : want.logSeconds * 10)) != kOk)
                return result;
            if (want.logMetres != CDeviceInfo::kNotSet &&
                (result = setDistanceInterval(want.logMetres * 10)) != kOk)
                return result;
            if (want.logSpeedKmh != CDeviceInfo::kNotSet)
                result = setSpeedInterval(want.logSpeedKmh * 10);
            return result;
        }
        // Model 21 goes back to one fix a second (1000 ms) before its plain criteria are sent; if
        // it refuses, none of them is sent.
        if (model == 21 && (result = setFixInterval(1000)) != kOk)
            return result;
        // The filled-in value goes into want itself, so the comparison below sees it and the
        // caller finds it there afterwards. With all three at 0, a five-Hz model gets 5 seconds,
        // sent as 50.
        if (below1())
            want.logSeconds = 5;
    }
    else if (below1())
        want.logSeconds = 1;

    // A zero is sent even when cur also says 0. While a logger records at five Hz the read stores
    // 0 seconds although the interval is really 2 tenths, so a plain comparison would find no
    // difference and leave the fast interval running.
    if (want.logSeconds == 0 ||
        (want.logSeconds != CDeviceInfo::kNotSet && want.logSeconds != cur.logSeconds))
    {
        // Capped before scaling to tenths: 1500 seconds becomes 999 and goes out as 9990. Distance
        // is capped at 9999 and speed at 999 in the same way.
        const int v = std::min(want.logSeconds, 999) * 10;
        if ((result = mz ? setLogBySeconds(v) : setTimeInterval(v)) != kOk)
            return result;
    }
    // Sent only after the time criterion was accepted. Here a zero is compared like any other
    // value.
    if (want.logMetres != CDeviceInfo::kNotSet && want.logMetres != cur.logMetres)
    {
        const int v = std::min(want.logMetres, 9999) * 10;
        if ((result = mz ? setLogByDistance(v) : setDistanceInterval(v)) != kOk)
            return result;
    }
    if (want.logSpeedKmh != CDeviceInfo::kNotSet && want.logSpeedKmh != cur.logSpeedKmh)
    {
        const int v = std::min(want.logSpeedKmh, 999) * 10;
        result = mz ? setLogBySpeed(v) : setSpeedInterval(v);
    }
    return result;
}
