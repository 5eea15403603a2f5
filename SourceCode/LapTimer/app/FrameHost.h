#pragma once
// The frame core as its controllers see it: the window's interface, the services and worker
// bodies the frame was made with, the session list store, the sender id of its broadcasts and
// the shared workers. A controller takes this and the few sibling interfaces it calls, never the
// whole core, so what it may reach is written in its constructor.

#include "AppClosing.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <thread>

class CDbConversionController;
class CSessListDb;
class CTimerNoticeController;
class CTrackMapDb;
class CUpdateController;
class CWebAccountController;
class frameUi_V;
class sessionReanalysis_V;
struct DeviceStateInfo_S;
struct FrameServices_S;
struct LocalTrack_S;
struct SessList_S;

// What the frame's worker bodies reach: the frame's stores and services they read, the
// re-analysis they run and the controllers they report to; nothing else of the frame.
class frameWorkerParts_V
{
public:
    virtual ~frameWorkerParts_V() = default;
    virtual const FrameServices_S& services() const = 0;
    virtual const CString& dataFolder() const = 0;
    virtual CSessListDb* sessListDb() const = 0;
    // What the start-up recovery removed, for the user; empty when it removed nothing.
    virtual CString startupRecoveryText() const { return CString(); }
    virtual CTrackMapDb* trackMapDb() const = 0;
    virtual sessionReanalysis_V& reCalculation() = 0;
    virtual CWebAccountController& webAccount() = 0;
    virtual CTimerNoticeController& timerNotices() = 0;
    virtual CUpdateController& updates() = 0;
    virtual CDbConversionController& dbConversion() = 0;
};
using FrameWorkerBody = std::function<void(frameWorkerParts_V&)>;

// The bodies of the threads the frame starts while it is created. A new frame takes the set of
// the ProgramServices_S it is made with; tests replace a body in their own copy of that.
struct FrameWorkers_S
{
    FrameWorkerBody checkNetwork; // ends with webAccount().setNetworkProbed()
    FrameWorkerBody init;         // prepares the stores; joined before the panels exist
    FrameWorkerBody dbConvert;    // the legacy data conversion
    // Started later by the timers. The WiFi model's copies: a pass an hour until the frame closes.
    FrameWorkerBody downloadWiFiModelUpdates; // timer 2
    FrameWorkerBody downloadMapImages;        // timer 3: timerNotices().countTrackImageDone()
};
// The set the program starts with.
FrameWorkers_S defaultFrameWorkers();

class frameHost_V
{
public:
    virtual ~frameHost_V() = default;

    // Never null: a frame made without a window answers through a CNoWindowUi.
    virtual frameUi_V* ui() const = 0;
    virtual const FrameServices_S& services() const = 0;
    virtual const FrameWorkers_S& workers() const = 0;
    virtual CSessListDb* sessListDb() const = 0;
    // The sender id of the frame's broadcasts (its own do not reach it).
    virtual int notifyId() const = 0;

    // Starts `body` with the frame's worker parts on `slot` when there is one.
    virtual void startWorker(std::thread& slot, const FrameWorkerBody& body) = 0;
    // A worker joined by the frame's stop.
    virtual void startJob(std::function<void()> body) = 0;
    // startJob for one of the frame's worker bodies, handed the frame's worker parts.
    virtual void startWorkerJob(const FrameWorkerBody& body) = 0;
    // Sleeps up to `ms`; false when the frame closes meanwhile.
    virtual bool sleepUnlessClosing(int ms) = 0;
    // The frame's stop has begun: no worker may start.
    virtual bool isStopping() const = 0;
};

// The current session's track assigned again and its gates taken as the frame's list (after an
// import may have changed the tracks).
class trackGatesLoader_V
{
public:
    virtual ~trackGatesLoader_V() = default;
    virtual void loadTrackGates() = 0;
};

// The pending batch re-analysis, as controllers that hand sessions over start it.
class sessionBatchStarter_V
{
public:
    virtual ~sessionBatchStarter_V() = default;
    virtual void startSessionBatchCalc() = 0;
};

// The core's session work that the frame's notices ask for, on the GUI thread: a selected
// session's headings repaired and its track assigned, a session re-analysed and the views told,
// and the installed batch controller started over the frame.
class frameSessionWork_V
{
public:
    virtual ~frameSessionWork_V() = default;
    virtual void repairHeadings(int sessId) = 0;
    virtual void assignTrackToSession(SessList_S* session, LocalTrack_S* track, bool refresh) = 0;
    virtual void reCalculateAndRefresh(int sessId) = 0;
    // Nothing when no batch controller is installed.
    virtual void startBatchController() = 0;
};

// The attached device as notification 308 describes it, taken by the device import.
class deviceStateSink_V
{
public:
    virtual ~deviceStateSink_V() = default;
    virtual void applyDeviceState(const DeviceStateInfo_S& info) = 0;
};

// The attached device, all three fields read under one lock (the device import's).
struct DeviceFields_S
{
    int type = -1;
    CString model;
    CString drive;
};
class attachedDevice_V
{
public:
    virtual ~attachedDevice_V() = default;
    virtual DeviceFields_S deviceFields() const = 0;
};

// The web account's way to the service, as commands that need it take it.
class webJobRunner_V
{
public:
    virtual ~webJobRunner_V() = default;
    // Without a web client, or with no service address set: says which and returns true.
    virtual bool sayIfNoService() = 0;
    // Probes the network again; blocks for up to the probe's limit: never on the GUI thread.
    virtual bool isNetworkAvailable() = 0;
    // Runs `work` on a worker; what it returns then runs on the GUI thread.
    virtual void runWebJob(std::function<std::function<void()>()> work) = 0;
    // The probe on a worker, then 905 when it fails, else `online` on the GUI thread.
    virtual void whenOnline(std::function<void()> online) = 0;
};

// Timer 3 offers the track images again (the timer and notice controller's); GUI thread.
class trackImagePhase_V
{
public:
    virtual ~trackImagePhase_V() = default;
    virtual void startTrackImagePhase() = 0;
};
