/*
 * Turns a settings request into two forms: the text arguments for the journal and the record that
 * is written to the logger. Both take the logging criteria from criteria(), which picks the set of
 * the chosen log mode, but the journal omits an unticked criterion where the record holds 0. In
 * the record later assignments override earlier ones, so their order matters.
 */
#include "GpsConfigRequest.h"

#include "DeviceInfo.h"
#include "zqJsonValue.h"

#include <cstdint>

namespace
{
std::unique_ptr<zqJsonValue_C> text(const wchar_t* value)
{
    return jsonNew(value);
}

std::unique_ptr<zqJsonValue_C> flagText(bool value)
{
    return text(value ? L"true" : L"false");
}

std::unique_ptr<zqJsonValue_C> numberText(int value)
{
    CString s;
    s.Format(L"%d", value);
    return text(s.GetString());
}

uint8_t lowByte(int value)
{
    // The request's -1 for unchanged becomes 255; 0 and 1 stay as they are.
    return static_cast<uint8_t>(value & 0xFF);
}
} // namespace

const DataLogOption_S* GpsConfigRequest_S::criteria() const
{
    // With ten sets, modes 0 to 9 pass and 10 gives null.
    if (!options || logMode < 0 || static_cast<size_t>(logMode) >= options->size())
        return nullptr;
    return &(*options)[static_cast<size_t>(logMode)];
}

void gpsConfigArgs(const GpsConfigRequest_S& request, zqJsonValue_C& args)
{
    args.setObject();
    args.addMember(L"autoScan", flagText(request.autoScan));
    if (!request.autoScan)
        args.addMember(L"comPort", numberText(request.comPort));
    // The same word for every log mode; the mode shows only through the criteria below.
    args.addMember(L"logMode", text(L"General"));
    args.addMember(L"logFullMode", text(request.logFullMode == 0 ? L"overwrite" : L"stop"));
    if (const DataLogOption_S* e = request.criteria())
    {
        if (e->periodChecked)
            args.addMember(L"minTime", numberText(e->period));
        if (e->distanceChecked)
            args.addMember(L"minDist", numberText(e->distance));
        if (e->speedChecked)
            args.addMember(L"minSpeed", numberText(e->speed));
    }
    args.addMember(L"autoHotStart", flagText(request.autoHotStart));
    args.addMember(L"supportDeviceName", flagText(request.supportDeviceName));
    if (request.supportDeviceName)
        args.addMember(L"deviceName", text(request.deviceName.GetString()));
}

void gpsConfigDeviceRecord(const GpsConfigRequest_S& request, CDeviceInfo& record)
{
    record.reset();
    const DataLogOption_S* e = request.criteria();
    record.logSeconds = e && e->periodChecked ? e->period : 0;
    record.logMetres = e && e->distanceChecked ? e->distance : 0;
    record.logSpeedKmh = e && e->speedChecked ? e->speed : 0;
    record.overwriteWhenFull = request.logFullMode == 0 ? 1 : 0;
    if (request.supportDeviceName)
    {
        record.deviceNameRead = 1;
        record.deviceName = zqAString_C(request.deviceName.GetString());
    }
    // Three outcomes: not set without speed rules, 1 with both limits in mode 9, and 0 in the
    // other modes, which turns the rules off.
    if (!request.speedRules)
        record.speedDependentLog = CDeviceInfo::kOptionNotSet;
    else if (request.logMode == GpsConfigRequest_S::kSpeedRuleMode)
    {
        record.speedDependentLog = 1;
        record.lowSpeedKmh = request.lowSpeed;
        record.highSpeedKmh = request.highSpeed;
    }
    else
        record.speedDependentLog = 0;
    record.fiveHzLog = lowByte(request.fiveHzLog);
    record.vibrationDetector = lowByte(request.vibrationDetector);
    record.buzzer = lowByte(request.buzzer);
    if (request.switchAt5Hz)
    {
        // The switch decides the rate; the logger keeps its criteria.
        record.fiveHzLog = CDeviceInfo::kOptionNotSet;
        // Has to follow the assignments above, as it replaces the ticked criteria and the rate
        // already stored in the record.
        record.logSeconds = record.logMetres = record.logSpeedKmh = CDeviceInfo::kNotSet;
    }
    record.speedAlarm = 0;
    if (request.alarm)
    {
        record.speedAlarm = 1;
        record.alarmSpeedKmh = request.alarmSpeed;
        record.alarmSeconds = request.alarmSeconds;
    }
    if (request.schedules)
        record.schedules = *request.schedules;
}
