#pragma once
// One row of the session list table SessList, fields in column order under the columns' names.
// Rows are read by column position, so the table's column order is part of the file format.

#include "Platform/mfc/CString.h"

#include <cstdint>

// Both session list stores create the table with exactly this statement.
extern const char* const kSessListCreateSql;

// Kinds of session (raceType): 0 to 3 the circuit categories, then drag, data log and rally.
enum RaceType_E : int32_t
{
    RACE_ENDURANCE = 0,
    RACE_SPRINT = 1,
    RACE_QUALIFY = 2,
    RACE_CIRCUIT_OTHER = 3,
    RACE_DRAG = 4,
    RACE_DATALOG = 5,
    RACE_RALLY = 6,
};

// A new record has every number 0 and every text empty, not the columns' defaults: a writer
// that wants those (respCode -1, dragType -1, nHz 10) sets them itself.
struct SessList_S
{
    int32_t id = 0;
    int32_t gid = 0;
    int32_t uid = 0;
    int32_t devModel = 0;
    int32_t mark = 0;
    CString markName;
    int32_t respCode = 0;
    CString userName;
    int32_t raceType = 0;
    int32_t mapId = 0;
    int32_t dragType = 0;
    CString sName;
    int32_t unit = 0;
    int32_t timezone = 0;
    double centerLat = 0;
    double centerLon = 0;
    double diffLat = 0;
    double diffLon = 0;
    CString startDateTime;
    int32_t startTime = 0;
    CString strTotalTime;
    double duration = 0;
    double distance = 0;
    double maxSpd = 0;
    int32_t maxSpdLapNo = 0;
    int32_t laps = 0;
    int32_t bestLapNo = 0;
    CString strBestLapTime;
    double bestLapTime = 0;
    int32_t videoNum = 0;
    CString folderName;
    CString desc;
    double carWeight = 0;
    double racerWeight = 0;
    int32_t comp1 = 0;
    int32_t comp2 = 0;
    CString driver;
    int32_t minValidLapTime = 0;
    int32_t nHz = 0;
};

// The row's text forms, computed by the store's writers and shown as they stand.
// Local start date and time "%Y/%m/%d %H:%M:%S": startTime (UTC seconds) shifted by timezone
// minutes and formatted as a UTC time, so it shows the recording's own wall-clock time.
CString formatSessStartDateTime(int32_t startTime, int32_t timezone);
// Duration "%0d:%02d:%02d" with unpadded hours (3909 s give 1:05:09).
CString formatSessTotalTime(double duration);
// Best lap time to the millisecond: "mm:ss.mmm", "hh:mm:ss.mmm" from an hour, "d hh:mm:ss.mmm"
// from a day; "00:00.000" for no lap.
CString formatSessBestLapTime(double bestLapTime);
