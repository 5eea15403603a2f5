#pragma once
// The program's picture of one serial logger: who it is and how it is set up. Every field has
// a "not set" value (-1 for an int, 0xFF for an option byte, empty for a text); a read leaves
// what the logger was not asked or did not answer not set, and a settings write sends only
// fields that are set and differ from the logger's. The record owns its texts and lists and
// copies them deeply.

#include "AgpsWindow.h"
#include "DevScheduleList.h"
#include "LogRuleList.h"
#include "zqAString.h"
#include "zqString.h"

#include <cstdint>

struct K2800Value_S
{
    double value;
    int count;
};

class CDeviceInfo
{
public:
    static constexpr int kNotSet = -1;
    static constexpr uint8_t kOptionNotSet = 0xFF;

    CDeviceInfo();
    CDeviceInfo(const CDeviceInfo& other);
    CDeviceInfo& operator=(const CDeviceInfo& other);
    ~CDeviceInfo();

    // Every field to its not-set value, both lists cleared (the schedules keep their enabled
    // flag), the assisted-GPS window forgotten.
    void reset();

    zqAString_C identText;    // answer to the identification query (older engine only)
    int modelId;              // from the vendor's model table
    zqAString_C firmwareText; // fields of the firmware answer after its tag, joined by ","
    zqString_C modelName;
    int reservedInt;
    zqAString_C loggerVersionText; // older engine only
    zqAString_C deviceName;        // the user's name for the logger; "0" counts as none
    int comPort;                   // port number the settings were read on
    int memoryUsedPercent;         // 0 to 100
    int reserved3[3];
    int memoryUsedBytes;
    int reserved4[4];
    int logTimeExtra; // companions of the criteria, from the configuration page; never sent
    int logSeconds;   // a record every n seconds (0 = off)
    int logDistanceExtra;
    int logMetres; // a record every n metres (0 = off)
    int logSpeedExtra;
    int logSpeedKmh; // a record when faster than n km/h (0 = off)
    int lowSpeedKmh; // thresholds of the speed-dependent logging
    int highSpeedKmh;

    uint8_t loggingActive; // older engine only
    uint8_t overwriteWhenFull;
    uint8_t logsHeight;       // bit 4 of logFormatMask
    uint8_t logsSpeed;        // bit 5 of logFormatMask
    uint8_t logsRecordReason; // bit 17 of logFormatMask
    uint8_t deviceNameRead;
    uint8_t speedDependentLog;
    uint8_t vendor10Option8;
    uint8_t vendor10Option11; // 0 after a reset, not 0xFF
    uint8_t reservedBytes[2];
    uint8_t vibrationDetector;
    uint8_t buzzer;
    uint8_t buzzerExtra;
    uint8_t option5;
    uint8_t fiveHzLog;
    uint8_t option770;
    uint8_t switchAtFiveHz;
    uint8_t speedAlarm;
    uint8_t k2800Option3;
    uint8_t k2800ValueSet[4];

    int alarmSpeedKmh;
    int alarmSeconds;
    K2800Value_S k2800Values[4];

    CLogRuleList logRules;
    CDevScheduleList schedules;

    int logFormatMask;
    int recordSize; // older engine only
    int flashId;    // older engine only
    int recordCount;
    AgpsWindow_S agpsValidity;
};
