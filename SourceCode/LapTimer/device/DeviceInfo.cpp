/*
 * Gives a logger's settings record its starting state and its copies. The constructor and later
 * resets share one function that puts the fields back to their not-set values, and the copy
 * constructor relies on the assignment operator. Both functions name the fields one by one, so a
 * new field has to be added to each of them, or it keeps a stale or undefined value.
 */
#include "DeviceInfo.h"

#include <algorithm>
#include <iterator>

CDeviceInfo::CDeviceInfo()
{
    // reset clears the schedules but keeps this flag, so it gets its first value here.
    schedules.enabled = 0;
    reset();
}

// The plain number fields have no initial value until the assignment fills them, so a field left
// out of operator= would hold garbage in a copy.
CDeviceInfo::CDeviceInfo(const CDeviceInfo& other)
{
    *this = other;
}

CDeviceInfo::~CDeviceInfo()
{
    schedules.clear();
    logRules.clear();
}

void CDeviceInfo::reset()
{
    identText.clear();
    modelId = kNotSet;
    firmwareText.clear();
    modelName.clear();
    // Zero is the reset value here, not kNotSet.
    reservedInt = 0;
    loggerVersionText.clear();
    deviceName.clear();
    comPort = kNotSet;
    memoryUsedPercent = kNotSet;
    std::fill(std::begin(reserved3), std::end(reserved3), kNotSet);
    // The download functions take a negative size as 0 bytes used, so an unread value does not
    // upset their address arithmetic.
    memoryUsedBytes = kNotSet;
    std::fill(std::begin(reserved4), std::end(reserved4), kNotSet);
    logTimeExtra = logSeconds = kNotSet;
    logDistanceExtra = logMetres = kNotSet;
    logSpeedExtra = logSpeedKmh = kNotSet;
    lowSpeedKmh = highSpeedKmh = kNotSet;

    // 0xFF keeps "not read" apart from a real 0 or 1. downloadLogMemory, for example, takes over
    // the device name only when deviceNameRead is exactly 1.
    loggingActive = overwriteWhenFull = kOptionNotSet;
    logsHeight = logsSpeed = logsRecordReason = kOptionNotSet;
    deviceNameRead = speedDependentLog = kOptionNotSet;
    vendor10Option8 = kOptionNotSet;
    // Starts at 0, so unlike its neighbours it cannot show whether it was ever read.
    vendor10Option11 = 0;
    std::fill(std::begin(reservedBytes), std::end(reservedBytes), kOptionNotSet);
    vibrationDetector = buzzer = buzzerExtra = kOptionNotSet;
    option5 = fiveHzLog = option770 = switchAtFiveHz = kOptionNotSet;
    speedAlarm = k2800Option3 = kOptionNotSet;
    std::fill(std::begin(k2800ValueSet), std::end(k2800ValueSet), kOptionNotSet);

    // These numbers start at 0 instead of -1, so a 0 does not prove that the logger reported it.
    // For the four k2800Values, the k2800ValueSet bytes above start as not set.
    alarmSpeedKmh = 0;
    alarmSeconds = 0;
    for (K2800Value_S& v : k2800Values)
        v = {0.0, 0};

    logRules.clear();
    schedules.clear();
    // A count of -1 means unknown, not empty: downloadLogMemory returns early only at 0 and goes
    // on with -1, while downloadLogMemoryAlt needs a count above 0.
    logFormatMask = recordSize = flashId = recordCount = kNotSet;
    agpsValidity.clear();
}

CDeviceInfo& CDeviceInfo::operator=(const CDeviceInfo& other)
{
    // Copying onto itself must keep the lists, which a clear-then-copy would wipe.
    if (&other == this)
        return *this;
    // Plain member-by-member copying from here on, in the order reset uses, which makes the two
    // lists easy to compare when a field is added.
    identText = other.identText;
    modelId = other.modelId;
    firmwareText = other.firmwareText;
    modelName = other.modelName;
    reservedInt = other.reservedInt;
    loggerVersionText = other.loggerVersionText;
    deviceName = other.deviceName;
    comPort = other.comPort;
    memoryUsedPercent = other.memoryUsedPercent;
    // Built-in arrays cannot be assigned with "=", hence the element copies.
    std::copy(std::begin(other.reserved3), std::end(other.reserved3), reserved3);
    memoryUsedBytes = other.memoryUsedBytes;
    std::copy(std::begin(other.reserved4), std::end(other.reserved4), reserved4);
    logTimeExtra = other.logTimeExtra;
    logSeconds = other.logSeconds;
    logDistanceExtra = other.logDistanceExtra;
    logMetres = other.logMetres;
    logSpeedExtra = other.logSpeedExtra;
    logSpeedKmh = other.logSpeedKmh;
    lowSpeedKmh = other.lowSpeedKmh;
    highSpeedKmh = other.highSpeedKmh;

    loggingActive = other.loggingActive;
    overwriteWhenFull = other.overwriteWhenFull;
    logsHeight = other.logsHeight;
    logsSpeed = other.logsSpeed;
    logsRecordReason = other.logsRecordReason;
    deviceNameRead = other.deviceNameRead;
    speedDependentLog = other.speedDependentLog;
    vendor10Option8 = other.vendor10Option8;
    vendor10Option11 = other.vendor10Option11;
    std::copy(std::begin(other.reservedBytes), std::end(other.reservedBytes), reservedBytes);
    vibrationDetector = other.vibrationDetector;
    buzzer = other.buzzer;
    buzzerExtra = other.buzzerExtra;
    option5 = other.option5;
    fiveHzLog = other.fiveHzLog;
    option770 = other.option770;
    switchAtFiveHz = other.switchAtFiveHz;
    speedAlarm = other.speedAlarm;
    k2800Option3 = other.k2800Option3;
    std::copy(std::begin(other.k2800ValueSet), std::end(other.k2800ValueSet), k2800ValueSet);

    alarmSpeedKmh = other.alarmSpeedKmh;
    alarmSeconds = other.alarmSeconds;
    std::copy(std::begin(other.k2800Values), std::end(other.k2800Values), k2800Values);

    // The lists and the assisted-GPS window take over their contents through their own assign, so
    // their inner fields need no care here.
    logRules.assign(other.logRules);
    schedules.assign(other.schedules);
    logFormatMask = other.logFormatMask;
    recordSize = other.recordSize;
    flashId = other.flashId;
    recordCount = other.recordCount;
    agpsValidity.assign(other.agpsValidity);
    return *this;
}
