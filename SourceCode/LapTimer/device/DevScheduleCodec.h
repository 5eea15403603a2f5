#pragma once
// The loggers' schedule texts. Dated entries travel as yyyymmdd,hhmmss,duration in UTC both
// ways, so a schedule read and written back stays where it was whatever the machine's zone.

#include "DevScheduleList.h"
#include "zqAString.h"

// From the reply of the dated-schedules query (its fields after the name, joined by ",").
void decodeDatedSchedules(const char* text, CDevScheduleList& list);
// From the reply of the weekly-schedules query.
void decodeWeeklySchedules(const char* text, CDevScheduleList& list);
// What follows the sentence name when writing: the count, then the entries.
zqAString_C encodeDatedSchedules(const CDevScheduleList& list);
zqAString_C encodeWeeklySchedules(const CDevScheduleList& list);
