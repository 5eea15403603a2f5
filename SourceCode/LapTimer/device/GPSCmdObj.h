#pragma once
// The operations the program performs on a serial logger of the maker's own family (vendor
// type 5): write the logging settings, reset, clear the log, reconnect and read the settings.
// Each journals its call, stores the scan choice and the port, runs the logger link behind a
// progress window of its UI, turns a failure into its message, and leaves {code, value} in a
// result record of its own, valid until the same operation runs again.
//
// Every operation is called on the GUI thread; the device work itself runs on the progress
// window's worker, so the GUI thread keeps serving events meanwhile.

#include "GpsCmdUi.h"
#include "GpsDevice.h"
#include "cmdObj.h"

#include <atomic>

class CDeviceInfo;
struct GpsConfigRequest_S;

class CGPSCmdObj : public cmdObj_V
{
public:
    static constexpr int kVendorType = 5;

    static CGPSCmdObj* getInstance();
    // "gpsReadDeviceLog" and "gpsConfigDevice" (results never filled) and "gpsClearDeviceLog";
    // once per process. Not called at start-up.
    void registerCommands() override;

    // What the operations hand each CGpsDevice they make (the clock of its waits, how a scan
    // finds ports); set by the owner of the process's command object (a test for its own
    // clock, put back when it ends). The windows of the same logger take them from here too.
    void setDeviceParts(GpsDeviceParts_S parts) { m_deviceParts.set(std::move(parts)); }
    GpsDeviceParts_S deviceParts() const { return m_deviceParts.get(); }
    // The progress windows and messages of the operations, handed by the owner of the process's
    // command object (the application its windows, a test its recorder); not owned, and null
    // brings the headless one back.
    void setUi(gpsCmdUi_V* ui);
    gpsCmdUi_V& ui();

    // Journals the request as "gpsConfigGPS", stores the scan choice, port, log mode and
    // criteria table, and writes the settings to a connected logger. Code 1 {"return":"true"}
    // also when nothing was written; 2 {"return":"false"} when the write failed.
    static CmdResult* gpsConfigGPS(const GpsConfigRequest_S& request);
    // Stores the scan choice (and the port without a scan) and resets the logger; *connected
    // becomes the outcome.
    static CmdResult* gpsResetDevice(bool autoScan, int comPort, bool* connected);
    // Erases the log memory: code 1 after "Device storage is empty now!", 2 after the error
    // message. Sets no value and leaves the journal's last result alone.
    static CmdResult* gpsClearDeviceLog();
    // Journals the call; always succeeds.
    static CmdResult* gpsReconnect();
    // Reads the logger's identity and settings into the record (not journalled).
    static bool gpsConnectAndReadConfig(CDeviceInfo* info);

private:
    CGPSCmdObj() = default;
    static bool s_bRegistered;

    CGpsDevicePartsSlot m_deviceParts;
    CHeadlessGpsCmdUi m_headlessUi;
    std::atomic<gpsCmdUi_V*> m_pUi{nullptr};
};
