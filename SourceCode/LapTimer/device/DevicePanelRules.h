#pragma once
// What the device panel offers for a device type: which of its six buttons are enabled and
// which of its two groups show. Types 1 to 5 are the drive-based lap timers and loggers (3 the
// one with a settings record), 0 the serial receivers; any other type (no device, -1) disables
// every button and leaves the groups as they are.

struct DevicePanelControls_S
{
    bool rename = false;
    bool readLog = false;
    bool clearLog = false;
    bool settings = false;
    bool reset = false;
    bool change = false;
    // False: the groups keep their current visibility.
    bool changesVisibility = false;
    bool nameGroupShown = false;   // name label, box and Rename
    bool configGroupShown = false; // the three option values, Reset and Change
    bool settingsShown = false;
};

DevicePanelControls_S devicePanelControls(int deviceType);

// The option byte of a serial receiver as the panel shows it: 1 is the first text, anything
// else (0, not read) the second.
inline bool devicePanelOptionOn(unsigned char value)
{
    return value == 1;
}
