#pragma once
// The settings write the GPS module windows ask for: what they show, as plain values, turned
// into the journal's argument object and into the device record the logger link writes.

#include "Platform/mfc/CString.h"
#include "RegistrySetting.h"

#include <vector>

class CDeviceInfo;
class CDevScheduleList;
class zqJsonValue_C;

struct GpsConfigRequest_S
{
    static constexpr int kSpeedRuleMode = 9; // the only log mode that turns the speed rules on

    bool autoScan = false;
    int comPort = 0;     // port number, 1 to 255
    int logMode = 0;     // 0 to 9, into options
    int logFullMode = 0; // 0 overwrite, anything else stop logging
    // The ten criteria sets of the log modes; may be null.
    const std::vector<DataLogOption_S>* options = nullptr;
    bool connected = false; // only a logger that was read is written
    bool autoHotStart = false;
    bool supportDeviceName = false;
    CString deviceName;
    bool speedRules = false;
    int lowSpeed = 0; // km/h
    int highSpeed = 0;
    int fiveHzLog = 0; // 1 on, 0 off, -1 unchanged
    int vibrationDetector = 0;
    int buzzer = 0;
    const CDevScheduleList* schedules = nullptr; // may be null: schedules unchanged
    bool switchAt5Hz = false;                    // the logger's switch decides its rate
    bool alarm = false;
    int alarmSpeed = 0; // km/h
    int alarmSeconds = 0;

    // The criteria set of logMode, or null when there is none.
    const DataLogOption_S* criteria() const;
};

// The journal's arguments of "gpsConfigGPS", every value a text.
void gpsConfigArgs(const GpsConfigRequest_S& request, zqJsonValue_C& args);
// The record to write: every setting not set, then what the request decides.
void gpsConfigDeviceRecord(const GpsConfigRequest_S& request, CDeviceInfo& record);
