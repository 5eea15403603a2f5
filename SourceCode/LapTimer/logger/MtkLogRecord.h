#pragma once
// One MediaTek log record with all the fields a log content mask can switch on, and the texts
// that the CSV and track writers print for it.

#include <cstdint>
#include <string>
#include <vector>

struct MtkSatellite_S
{
    static constexpr int kUsedInFix = 0x100;
    int id = 0; // satellite number, with kUsedInFix set when it is used in the fix
    int ele = 0;
    int azi = 0;
    int snr = 0;
};

struct MtkLogRecord_S
{
    // Record-reason values of the motion marking pass.
    enum
    {
        MOTION_STOPPED = 1,
        MOTION_MOVING = 2
    };

    int64_t utc = 0;    // seconds since 1970-01-01
    uint32_t valid = 0; // fix-validity bits: 0 no fix, 1 SPS, 2 DGPS ... 8 simulator
    double lat = 0.0;
    double lon = 0.0;
    float height = 0.0f; // m
    float speed = 0.0f;  // km/h
    float heading = 0.0f;
    uint16_t dsta = 0;
    float dage = 0.0f;
    uint16_t pdop = 0; // hundredths
    uint16_t hdop = 0;
    uint16_t vdop = 0;
    uint8_t satsUsed = 0;
    uint8_t satsInView = 0;
    std::vector<MtkSatellite_S> satellites;
    uint32_t rcr = 0; // record-reason bits
    uint16_t ms = 0;
    int16_t gx = 0;
    int16_t gy = 0;
    int16_t gz = 0;
    double dist = 0.0; // m
    bool skip = false;

    // A fix: some validity bit other than "no fix".
    bool hasFix() const { return valid != 0 && (valid & 1u) == 0; }
    MtkSatellite_S& addSatellite(int id, bool used, int ele, int azi, int snr);

    // "%4d/%02d/%02d" and "%02d:%02d:%02d" of the time moved by offsetMinutes (0 for UTC);
    // dashes when it cannot be converted, empty when the time is 0.
    std::string dateText(int offsetMinutes) const;
    std::string timeText(int offsetMinutes) const;
    // Letters of the record-reason bits: T S D B (bits 0..3), with R N M (bits 4..6) in the wide form.
    std::string reasonText(bool wide) const;
    // The fix mode of the first set validity bit; empty when none is set.
    std::string fixModeText() const;
    std::string latText() const; // "%.8f" of |lat|
    std::string latHemisphere() const;
    std::string lonText() const;
    std::string lonHemisphere() const;
    std::string satCountText() const; // "%2d/%2d" used / in view
    // Entries joined by ";": "#" when used, the id, then "-%02d" per field asked for.
    std::string satListText(bool ele, bool azi, bool snr) const;
};
