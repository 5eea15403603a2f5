#pragma once
// The loggers' commands as data: per command the body format, the reply that completes it,
// the field count the command needs of that reply, and its timing. Three families: the
// maker's proprietary PNKV sentences, the PNKVK2800B sentences of one model family, and the
// receiver's PMTK sentences; the second dialect adds its own rows.

enum class CmdId
{
    // proprietary
    SwitchMode,
    IntervalsK2700MZ,
    NameRead,
    NameWrite,
    VibrationRead,
    VibrationWrite,
    BuzzerRead,
    BuzzerWrite,
    Option5Read,
    Option5Write,
    SpeedLogRead,
    SpeedLogSwitch,
    SpeedLogThresholds,
    DatedWrite,
    WeeklyWrite,
    DatedRead,
    WeeklyRead,
    AlarmRead,
    AlarmWrite,
    LogBySeconds,
    LogByDistance,
    LogBySpeed,
    LoggingOnOff,
    EraseProprietary,
    RulesRead,
    RulesWrite,
    FiveHz770Read,
    FiveHz770Write,
    Option770Read,
    Option770Write,
    HighRateRead,
    HighRateWrite,
    ResetProprietary,
    // K2800B family
    K2800BRead,
    K2800BFlag,
    K2800BPair,
    K2800BBuzzerRead,
    K2800BBuzzerWrite,
    K2800BDefaults,
    // receiver
    SetLogFormat,
    SetInterval,
    SetRecordMethod,
    LogFormatRead,
    TimeIntervalRead,
    DistanceIntervalRead,
    SpeedIntervalRead,
    RecordMethodRead,
    MemoryUsedRead,
    RecordCountRead,
    FlashIdRead,
    Erase,
    RestoreDefaults,
    MemoryRead,
    SetBaud,
    SetFixInterval,
    FixIntervalRead,
    FirmwareRead,
    AgpsRead,
    AgpsClear,
    HotRestart,
    ColdRestart,
    // second dialect
    AltFlashIdRead,
    AltMemoryUsedRead,
    AltRecordCountRead,
    AltErase,
    AltMemoryRead,
    AltReset,
    AltRulesWrite,
    Count
};

// One sentence that completes a request: its name (field 0, exact) and, where given, the
// texts its fields 1 to 3 must hold; minFields / maxFields (0: no bound) are required by the
// matcher itself, so a sentence outside them is dropped and the wait goes on.
struct ReplyForm_S
{
    const char* name;
    const char* fields[3];
    int minFields;
    int maxFields;
};

struct CmdRow_S
{
    CmdId id;
    // The body as it goes out (printf format of the command's arguments).
    const char* format;
    // Up to two alternative replies; a null name ends the list. No reply: nothing awaited.
    ReplyForm_S replies[2];
    // The field count the command needs to use the reply (0: no bound); a reply outside it
    // gives result 2.
    int needMin;
    int needMax;
    int waitMs;
    int resends;
    int pollMs;
    // Pause after sending a sentence that awaits no reply.
    int pauseMs;
};

const CmdRow_S& cmdRow(CmdId id);
