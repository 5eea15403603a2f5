#pragma once
// The frame's device side: the attached device as notification 308 describes it, the device
// commands (read, clear, reset, configure, assisted GPS, the WiFi device window), the import
// they start on its own thread and timer 1, which follows the import's progress and ends it.
// The windows they bring up come through deviceCommandUi_V; the work itself is in sessions/.
//
// Threads: the import fields are the import thread's while it runs; the device fields are
// written by the device watcher's thread, all three under one lock.

#include "DeviceImportDriver.h"
#include "DeviceWatcher.h"
#include "FrameController.h"
#include "FrameHost.h"
#include "ImportContext.h"
#include "SharedText.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class deviceCommandUi_V;
class frameDialogHost_V;
class sessionSetup_V;
struct DeviceStateInfo_S;

class CCurrentBeaconSet;
class CFrameDisableCount;
class CSessionReanalysis;
class CTrackBeaconFiles;

class CDeviceImportController : public CFrameController, public attachedDevice_V
{
public:
    // The import re-analyses through `reanalysis`, finds gate files through `beaconFiles`, clears
    // `currentBeacons` before the sessions are set up, holds the frame disabled while it runs,
    // and then starts the pending batch and takes the current track's gates again.
    CDeviceImportController(frameHost_V& frame, sessionBatchStarter_V& batch, trackGatesLoader_V& gates,
                            CSessionReanalysis& reanalysis, CTrackBeaconFiles& beaconFiles,
                            CCurrentBeaconSet& currentBeacons, CFrameDisableCount& frameDisable);
    ~CDeviceImportController() override;

    bool onTimer(int id) override;
    void stopWorkers() override;
    void joinWorkers() override;

    // The attached device, all three fields read under one lock.
    using DeviceFields_S = ::DeviceFields_S;
    DeviceFields_S deviceFields() const override;
    int deviceType() const { return m_nDeviceType; }
    // What 308 sets; callable from the device watcher's thread.
    void applyDeviceState(const DeviceStateInfo_S& info);
    // The user's name for the attached drive device, the chooser's default racer.
    CString deviceName() const { return m_strDeviceName.get(); }
    // The device was renamed on its page.
    void setDeviceName(const CString& name) { m_strDeviceName.set(name); }
    // The pages exist: the watcher's question may be asked.
    void setPagesReady() { m_bPagesReady = true; }

    // "Read data from device...": lets the user choose what to read and starts the import;
    // refused (and logged) while an import runs. GUI thread.
    void readDeviceData(deviceCommandUi_V& dialogs);
    // Its enable rule: a device of type 0 to 6 is attached.
    bool canReadDeviceData() const;
    // The WiFi download's entry: a VX-5200RR's logs fetched into the read-log folder.
    void startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                      const std::vector<CString>* drivers, const std::vector<CString>* descs);
    // Disables the frame and starts the import thread over the import fields and timer 1;
    // false (nothing started) while an import runs.
    bool startImport();
    // An import runs from its start until timer 1 has seen its end.
    bool isImportRunning() const;
    // The race type and the session the last import ended with (0 when none).
    int lastRaceType() const { return m_importContext.lastRaceType; }
    int lastSessionId() const { return m_nLastSessionId; }

    // What the device watcher found, on the GUI thread in the order found: 308 (and 314), then
    // the question whether to read the device's logs (only once the pages exist and no import
    // runs) and the read command.
    void onDeviceEvent(const DeviceEvent_S& event, deviceCommandUi_V& dialogs);
    // "Clear data from device..." and "Reset Device...", GUI thread.
    void clearDeviceData(deviceCommandUi_V& dialogs);
    void resetDevice(deviceCommandUi_V& dialogs);
    // Deletes a lap timer's run: the .BIN and its .DAT and .POI companions (by the file name's
    // extension only, in any letter case); missing files are skipped.
    static void deleteDeviceRun(const CString& binPath);

    // "Config device...": refreshes the attached device's assisted-GPS data and announces it
    // (308, 305) so that the device panel opens filled; string 135 when there is none.
    void configDevice(deviceCommandUi_V& dialogs);
    // The assisted-GPS window over `frame`.
    void downloadAgps(frameDialogHost_V& frame);
    // The WiFi device window over the frame that runs the command.
    void runWiFiDevice(frameDialogHost_V& frame);
    // The WiFi command's enable rule: a WLAN interface.
    bool hasWlanInterface() const;
    // Tells the views that a configured device is attached (308) and shows its node (305). The
    // model goes with it: the device's node in the tree is labelled by it.
    void notifyDeviceConfigured(int deviceType, int usedPercent, const CString& driveRoot, const CString& model);

private:
    friend class CFrameControllerProbe;

    frameHost_V& m_frame;
    sessionBatchStarter_V& m_batch;
    trackGatesLoader_V& m_gates;
    CCurrentBeaconSet& m_currentBeacons;
    CFrameDisableCount& m_frameDisable;

    // The import thread's body: both phases, then phase 0.
    void importDeviceLogs(const DeviceImportJob_S& job);
    void onImportTimer();
    // Asks 698 and runs the read command on Yes, unless an import runs.
    void offerDeviceRead(deviceCommandUi_V& dialogs);

    // The read fields, the phase, the progress index and the receiver's driver and note.
    ImportContext m_importContext;
    std::atomic<int> m_nLastSessionId{0};
    std::atomic<int> m_nProgressTotal{0};
    std::atomic<bool> m_bPagesReady{false};
    CSharedText m_strDeviceName;

    // Attached device (notification 308 comes from the device watcher's thread); 308 writes the
    // three together under m_deviceMutex.
    mutable std::mutex m_deviceMutex;
    std::atomic<int> m_nDeviceType{-1};
    CSharedText m_strDeviceModel;
    CSharedText m_strDeviceDrive;

    // The device set-ups the import runs unless the services bring their own (tests).
    std::unique_ptr<sessionSetup_V> m_pSessionSetup;
    std::unique_ptr<CDeviceImportDriver> m_pImportDriver;
    std::thread m_importThread;
    // Timer 1 runs for the import (cleared by its end tick); the import holds the frame.
    std::atomic<bool> m_bImportTimerAlive{false};
    std::atomic<bool> m_bImportHolds{false};
    std::atomic<bool> m_bImportTimerFailed{false};
};
