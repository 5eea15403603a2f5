#pragma once
// The model tables: per vendor type, the model names the loggers report and what each model
// can do. Which command set serves a logger and which of its settings exist follow from here.

#include <cstdint>

// Capability bytes of a model (each 0 or 1).
enum DevCapability
{
    kCapLogRules = 0,        // logs by rules instead of time, distance and speed criteria
    kCapSpeedThresholds = 1, // speed-dependent logging with low and high thresholds
    kCapFiveHz = 2,          // 5 Hz logging
    kCapAgps = 3,            // assisted-GPS data can be read, cleared and loaded
    kCapBuzzer = 4,
    kCapVibration = 5,
    kCapEraseOnReset = 6, // a reset erases the log with the long proprietary erase
    kCapDeviceName = 7,
    kCapSchedules = 8,
    kCapSpeedAlarm = 9,
    kCapUnused10 = 10,
    kCapFiveHzSwitch = 11, // the hardware 5 Hz switch can be queried
    kCapOption5 = 12,      // proprietary setting 5
    kCapStandardCommands = 13,
};

struct DevModelEntry_S
{
    int id; // -1 ends a table
    // As the logger reports it; row 0 holds the vendor's name (matched as a prefix).
    const char* name;
    uint8_t capability[16];

    bool has(DevCapability cap) const { return capability[cap] != 0; }
};

// The table of a vendor type (3, 5, 13, 22, 23), ending with the row of id -1; null for any
// other vendor type.
const DevModelEntry_S* devModelTable(int vendorType);

// The first row of the vendor's table with that id; null for id -1, an unknown vendor type
// or an id no row has.
const DevModelEntry_S* findModelEntry(int vendorType, int modelId);

// The model id of the text a logger reports: a row's name compared without case (a later
// equal row wins), else row 0's vendor name as a case-sensitive prefix. false when neither fits
// or the vendor type has no table.
bool matchModelName(int vendorType, const char* modelText, int& modelId);
