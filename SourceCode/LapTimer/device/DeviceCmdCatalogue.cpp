/*
 * Holds the table that turns a command id into what is needed to send it and to recognise its
 * answer. Small constexpr builders fill in the reply patterns, and the table itself is private to
 * this unit, so cmdRow is the way in. CDeviceCmd takes the format from a row to build the body and
 * passes the id on to request. The table is indexed by the enum value, so the rows must stand in
 * the order of CmdId: the static_assert stops a build with a row missing or left over, and cmdRow
 * stops the program on a row in the wrong place.
 */
#include "DeviceCmdCatalogue.h"

#include <cstdlib>

namespace
{
// Stands for an unused reply slot. Many rows use it for the second alternative; SetBaud,
// HotRestart and ColdRestart use it for both, which makes them sentences that are sent without
// waiting, and for them the last column matters instead: a pause of 3000, 1000 and 0 ms.
constexpr ReplyForm_S none()
{
    return ReplyForm_S{nullptr, {nullptr, nullptr, nullptr}, 0, 0};
}
// Arguments left out stay null and put no condition on that field. So reply("PNKV002", "0") takes
// the answer to a name read but not the PNKV002,3 that confirms a name write. Limits given here
// decide whether a sentence is taken as the reply; the limits in the row's own columns judge a
// reply already taken, so the same number has a different effect in the two places.
constexpr ReplyForm_S reply(const char* name, const char* f1 = nullptr, const char* f2 = nullptr,
                            const char* f3 = nullptr, int minFields = 0, int maxFields = 0)
{
    // The counts include the name as field 0: PNKV001,182,3 has three fields, which is what the 3,
    // 3 in the AltErase row asks for.
    return ReplyForm_S{name, {f1, f2, f3}, minFields, maxFields};
}
// An acknowledgement of a receiver command: PMTK001,<command>[,<sub>,3].
constexpr ReplyForm_S ack182(const char* sub)
{
    // The minimum of 4 covers the name, 182, the subcommand and the status. Only status 3 fits, so
    // an acknowledgement with another status does not complete the request. SetLogFormat,
    // SetInterval and SetRecordMethod share ack182("1"), so this reply does not tell which of the
    // settings was acknowledged.
    return reply("PMTK001", "182", sub, "3", 4, 0);
}

// Timings: wait ms, resends, poll ms.
constexpr int kProp = 2000;
// Wait for the receiver's ordinary settings and queries. Slow commands carry their own figures:
// Erase waits 100000 ms without a resend, MemoryRead 12000 ms with up to 10. The poll of 800 in
// the Erase row matches the divisor in eraseLogMemory, and the 400 of AltErase that in
// eraseLogMemoryAlt, so change them in pairs.
constexpr int kMtk = 1000;

// clang-format off
const CmdRow_S kRows[] = {
    // proprietary: the reply is the sentence of the same number
    {CmdId::SwitchMode,        "PNKV000,MODE",      {reply("PNKV001"), none()},       3, 3,  kProp, 2, 5, 0},
    {CmdId::IntervalsK2700MZ,  "PNKV000,K2700MZ",   {reply("PNKV001"), none()},       8, 8,  kProp, 2, 100, 0},
    {CmdId::NameRead,          "PNKV002,2",         {reply("PNKV002", "0"), none()},  3, 3,  kProp, 2, 5, 0},
    {CmdId::NameWrite,         "PNKV002,1,%s",      {reply("PNKV002", "3"), none()},  0, 0,  kProp, 2, 5, 0},
    {CmdId::VibrationRead,     "PNKV003,0",         {reply("PNKV003"), none()},       3, 3,  kProp, 2, 5, 0},
    {CmdId::VibrationWrite,    "PNKV003,2,%d",      {reply("PNKV003"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::BuzzerRead,        "PNKV004,0",         {reply("PNKV004"), none()},       3, 3,  kProp, 2, 5, 0},
    {CmdId::BuzzerWrite,       "PNKV004,2,%d",      {reply("PNKV004"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::Option5Read,       "PNKV005,1",         {reply("PNKV005"), none()},       3, 3,  kProp, 2, 5, 0},
    {CmdId::Option5Write,      "PNKV005,2,%d",      {reply("PNKV005"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::SpeedLogRead,      "PNKV011,1",         {reply("PNKV011", "1"), none()},  8, 0,  kProp, 2, 5, 0},
    {CmdId::SpeedLogSwitch,    "PNKV011,2,%d",      {reply("PNKV011", "2"), none()},  0, 0,  kProp, 2, 5, 0},
    {CmdId::SpeedLogThresholds,"PNKV011,3,%d,%d",   {reply("PNKV011", "3"), none()},  0, 0,  kProp, 2, 5, 0},
    {CmdId::DatedWrite,        "PNKV012,%s",        {reply("PNKV012"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::WeeklyWrite,       "PNKV013,%s",        {reply("PNKV013"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::DatedRead,         "PNKV014",           {reply("PNKV014"), none()},       2, 11, 4000, 2, 5, 0},
    {CmdId::WeeklyRead,        "PNKV015",           {reply("PNKV015"), none()},       2, 0,  4000, 2, 5, 0},
    {CmdId::AlarmRead,         "PNKV020,0",         {reply("PNKV020"), none()},       4, 4,  kProp, 2, 5, 0},
    {CmdId::AlarmWrite,        "PNKV020,1,%d,%d",   {reply("PNKV020"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::LogBySeconds,      "PNKV182,SEC,%d",    {reply("PNKV182"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::LogByDistance,     "PNKV182,DIS,%d",    {reply("PNKV182"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::LogBySpeed,        "PNKV182,SPD,%d",    {reply("PNKV182"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::LoggingOnOff,      "PNKV182,LOG,1,%d",  {reply("PNKV182"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::EraseProprietary,  "PNKV182,10,4",      {reply("PNKV182"), none()},       0, 0,  60000, 2, 6, 0},
    {CmdId::RulesRead,         "PNKV760,0",         {reply("PNKV760"), none()},       3, 0,  3000, 2, 5, 0},
    {CmdId::RulesWrite,        "%s",                {reply("PNKV760"), none()},       0, 0,  3000, 2, 5, 0},
    {CmdId::FiveHz770Read,     "PNKV770,0,7",       {reply("PNKV770"), none()},       4, 4,  kProp, 2, 5, 0},
    {CmdId::FiveHz770Write,    "PNKV770,7,%d",      {reply("PNKV770"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::Option770Read,     "PNKV770,0,11",      {reply("PNKV770"), none()},       4, 4,  kProp, 2, 5, 0},
    {CmdId::Option770Write,    "PNKV770,11,%d",     {reply("PNKV770"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::HighRateRead,      "PNKV821,0",         {reply("PNKV821"), none()},       3, 3,  kProp, 2, 5, 0},
    {CmdId::HighRateWrite,     "PNKV821,2,%d",      {reply("PNKV821"), none()},       0, 0,  kProp, 2, 5, 0},
    {CmdId::ResetProprietary,  "PNKV999",           {reply("PNKV999"), none()},       0, 0,  5000, 2, 6, 0},
    // K2800B family: the reply carries the sentence number in field 1
    {CmdId::K2800BRead,        "PNKVK2800B,0",      {reply("PNKVK2800B", "0"), none()}, 13, 0, 3000, 2, 5, 0},
    {CmdId::K2800BFlag,        "PNKVK2800B,%d,%d",  {reply("PNKVK2800B"), none()},    3, 0,  kProp, 2, 5, 0},
    {CmdId::K2800BPair,        "PNKVK2800B,%d,%s,%d", {reply("PNKVK2800B"), none()},  4, 0,  kProp, 2, 5, 0},
    {CmdId::K2800BBuzzerRead,  "PNKVK2800B,8,0",    {reply("PNKVK2800B", "8"), none()}, 5, 5, kProp, 2, 5, 0},
    {CmdId::K2800BBuzzerWrite, "PNKVK2800B,8,1,%d,%d", {reply("PNKVK2800B", "8"), none()}, 0, 0, kProp, 2, 5, 0},
    {CmdId::K2800BDefaults,    "PNKVK2800B,9",      {reply("PNKVK2800B", "9"), none()}, 0, 0, 3000, 2, 5, 0},
    // receiver
    {CmdId::SetLogFormat,      "PMTK182,1,2,%s",    {ack182("1"), none()},            0, 0,  kMtk, 2, 5, 0},
    {CmdId::SetInterval,       "PMTK182,1,%d,%d",   {ack182("1"), none()},            0, 0,  kMtk, 2, 5, 0},
    {CmdId::SetRecordMethod,   "PMTK182,1,6,%d",    {ack182("1"), none()},            0, 0,  kMtk, 2, 5, 0},
    {CmdId::LogFormatRead,     "PMTK182,2,2",       {reply("PMTK182", "3", "2"), none()},  4, 4, kMtk, 2, 5, 0},
    {CmdId::TimeIntervalRead,  "PMTK182,2,3",       {reply("PMTK182", "3", "3"), none()},  4, 4, kMtk, 2, 5, 0},
    {CmdId::DistanceIntervalRead, "PMTK182,2,4",    {reply("PMTK182", "3", "4"), none()},  4, 4, kMtk, 2, 5, 0},
    {CmdId::SpeedIntervalRead, "PMTK182,2,5",       {reply("PMTK182", "3", "5"), none()},  4, 4, kMtk, 2, 5, 0},
    {CmdId::RecordMethodRead,  "PMTK182,2,6",       {reply("PMTK182", "3", "6"), none()},  4, 4, kMtk, 2, 5, 0},
    {CmdId::MemoryUsedRead,    "PMTK182,2,8",       {reply("PMTK182", "3", "8"), none()},  4, 4, kMtk, 2, 5, 0},
    {CmdId::RecordCountRead,   "PMTK182,2,10",      {reply("PMTK182", "3", "10"), none()}, 4, 4, kMtk, 2, 5, 0},
    {CmdId::FlashIdRead,       "PMTK182,2,9",       {reply("PMTK182", "3", "9"), none()},  4, 4, kMtk, 2, 5, 0},
    {CmdId::Erase,             "PMTK182,6,1",       {ack182("6"), none()},            0, 0,  100000, 0, 800, 0},
    {CmdId::RestoreDefaults,   "PMTK182,9",         {ack182("9"), none()},            0, 0,  100000, 0, 20, 0},
    {CmdId::MemoryRead,        "PMTK182,7,%X,%X",   {ack182("7"), none()},            0, 0,  12000, 10, 5, 0},
    {CmdId::SetBaud,           "PMTK182,14,%d",     {none(), none()},                 0, 0,  0, 0, 0, 3000},
    {CmdId::SetFixInterval,    "PMTK300,%d,0,0,0,0", {reply("PMTK001", "300"), none()}, 0, 0, kMtk, 2, 5, 0},
    {CmdId::FixIntervalRead,   "PMTK400",           {reply("PMTK500"), none()},       6, 0,  kMtk, 2, 5, 0},
    {CmdId::FirmwareRead,      "PMTK605",           {reply("PMTK705"), none()},       2, 0,  5000, 2, 5, 0},
    {CmdId::AgpsRead,          "PMTK607",           {reply("PMTK707"), none()},       6, 0,  kMtk, 2, 5, 0},
    {CmdId::AgpsClear,         "PMTK127",           {reply("PMTK001", "127"), none()}, 0, 0, 10000, 0, 400, 0},
    {CmdId::HotRestart,        "PMTK101",           {none(), none()},                 0, 0,  0, 0, 0, 1000},
    {CmdId::ColdRestart,       "PMTK103",           {none(), none()},                 0, 0,  0, 0, 0, 0},
    // second dialect: the receiver's log commands under the proprietary prefix
    {CmdId::AltFlashIdRead,    "PNKV182,2,9",       {reply("PNKV182"), none()},       4, 4,  3000, 2, 5, 0},
    {CmdId::AltMemoryUsedRead, "PNKV182,2,8",       {reply("PNKV182"), reply("PMTK182", "3", "8")},  4, 4, kMtk, 2, 5, 0},
    {CmdId::AltRecordCountRead,"PNKV182,2,10",      {reply("PNKV182"), reply("PMTK182", "3", "10")}, 4, 4, kMtk, 2, 5, 0},
    {CmdId::AltErase,          "PNKV182,6,1",       {reply("PNKV001", "182", "3", nullptr, 3, 3), reply("PMTK001", "182", "6", "3")}, 0, 0, 80000, 0, 400, 0},
    {CmdId::AltMemoryRead,     "PNKV182,7,%X,%X",   {ack182("7"), none()},            0, 0,  kProp, 2, 5, 0},
    {CmdId::AltReset,          "PNKV182,10,4",      {reply("PNKV182"), none()},       0, 0,  50000, 2, 5, 0},
    {CmdId::AltRulesWrite,     "%s",                {reply("PNKV760"), none()},       0, 0,  3000, 2, 5, 0},
};
// clang-format on

static_assert(sizeof kRows / sizeof kRows[0] == static_cast<size_t>(CmdId::Count), "one row per command");
} // namespace

// The id must be a real command and not Count, because the row is read before it is checked. The
// reference points into static data, so it and the strings it holds stay valid while the program
// runs.
const CmdRow_S& cmdRow(CmdId id)
{
    const CmdRow_S& row = kRows[static_cast<int>(id)];
    // Catches what the row count cannot: with the NameRead and NameWrite rows swapped the table
    // would still have the right size, but a read would go out as a write. Stopping here keeps a
    // wrong sentence from reaching the logger.
    if (row.id != id)
        std::abort(); // the table is out of order
    return row;
}
