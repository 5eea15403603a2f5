#pragma once
// The services of other subsystems that the frame's timers, messages and workers call, installed
// at start-up and replaced by fakes in tests. The program does not start with a required one
// missing (checkProgramServices); a test may leave one empty (a null pointer or an empty function),
// and the frame then skips the work it would have asked for. A new frame copies the set from the
// ProgramServices_S it is handed.

#include "BrowserServices.h"
#include "FrameHost.h"
#include "TrackCommandUi.h"
#include "ProjectServices.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <ctime>
#include <functional>

class frameHost_V;
class frameDialogHost_V;
class checkWindows_V;
struct SessList_S;
class loggerLink_V;
class loggerProbe_V;
class sessionSetup_V;
class webService_V;
class userProjectExport_V;
class startupWebClient_V;
class hxlImageCodec_V;

// The batch re-analysis: its controller thread and the gate set that tells whether a batch runs.
class batchController_V
{
public:
    virtual ~batchController_V() = default;
    // Starts the controller thread for the frame's pending batch.
    virtual void startBatch(frameHost_V& frame) = 0;
    // True while a batch's gate copy exists (the controller clears it when the batch ends).
    virtual bool isBatchRunning() = 0;
    // Returns once the batch started last has ended.
    virtual void waitForBatch() {}
};

// A worker's job, kept by its controller until the GUI thread has taken its end.
class CFrameJob
{
public:
    virtual ~CFrameJob() = default;
};

struct FrameServices_S
{
    webService_V* webService = nullptr; // null: no web client
    batchController_V* batch = nullptr;
    // The automatic update check, without owner window (its progress window stays hidden).
    std::function<void()> startUpdateCheck;
    // The update check's progress window and question box; null: stand-ins over guiServices().
    checkWindows_V* checkWindows = nullptr;
    // Writes session `id` as KML for the desktop viewer; progress 0..100, -1 when nothing was
    // written; returns the file's path (empty on failure).
    std::function<CString(int id, std::atomic<int>* progress)> writeSessionKml;
    // UTC seconds, for the capture file names.
    std::function<std::time_t()> clock;
    // The serial logger of the options (read, clear, reset); null: no serial link, and the
    // serial commands find no device.
    loggerLink_V* loggerLink = nullptr;
    // The device watcher's port probe; null: no port is asked.
    loggerProbe_V* loggerProbe = nullptr;
    // The per-device set-ups of an import's phase 2; null: none.
    sessionSetup_V* sessionSetup = nullptr;
    // Shows a device result code of a failed serial operation; empty: only the debug log.
    std::function<void(int code)> showDeviceError;
    // Tells the web service which model was attached; empty: no web client.
    std::function<void(const CString& model)> reportDeviceModel;
    // The data folder of the track gate files; empty: the program's data folder.
    CString dataFolder;
    // Device configuration and WiFi, each empty until that subsystem installs it. Refreshes the
    // assisted-GPS data of a device (firmware text, model name, drive root or empty).
    std::function<void(const CString& firmware, const CString& model, const CString& driveRoot)>
        refreshDeviceAgps;
    // The assisted-GPS window, modal: for a lap timer on a drive with its root, else the serial
    // logger's.
    std::function<void(frameDialogHost_V& frame, bool onDrive, const CString& driveRoot)> runAgpsDialog;
    // The WiFi device window over the frame, modal (its downloads go to the frame's import); and
    // whether the WLAN manager found an interface.
    std::function<void(frameDialogHost_V& frame)> runWiFiDeviceDialog;
    std::function<bool()> hasWlanInterface;
    // The session cutting window over the current session, modal, re-analysing through the
    // frame; empty: nothing.
    std::function<void(frameDialogHost_V& frame, SessList_S& current)> runCutSessionDialog;
    // The file and folder choices of the frame's commands, modal over `frame`; each false when
    // cancelled, and an empty one counts as Cancel. The frame reads them from the set it was
    // made with at each use. "Export tracks...": the path (with the format's extension when none
    // was typed) and the format (TrackExportFormat_E); "Export tracks as HTML page...": the page;
    // "Add photos from folder...": the folder; the KMZ package: its path.
    std::function<bool(frameDialogHost_V& frame, CString& path, int& format)> chooseTrackExportFile;
    std::function<bool(frameDialogHost_V& frame, CString& path)> chooseHtmlExportFile;
    std::function<bool(frameDialogHost_V& frame, CString& folder)> choosePhotoFolder;
    std::function<bool(frameDialogHost_V& frame, CString& path)> chooseKmzFile;
};

// The set the program starts with: the KML writer and the system clock; no web client, no
// batch controller, no update check.
FrameServices_S defaultFrameServices();

// The program's services in one object: the frame's, the track commands' and the session
// browser's sets. The application owns one, fills it once (installProgramServices) and hands it
// to its frame by reference; a test owns its own and hands that to the frame it makes. It must
// outlive the frames made with it: the frame reads the track commands and the browser's set at
// each use, and installed services may keep a reference to the set they were installed into.
struct ProgramServices_S
{
    FrameServices_S frame = defaultFrameServices();
    TrackCommandServices_S trackCommands;
    BrowserServices_S browser;
    // The bodies of the threads a frame starts.
    FrameWorkers_S workers = defaultFrameWorkers();
    // The project and track commands' exporter, progress window and the program's shut-down.
    ProjectServices_S project;
    // The user project's GPS-file writers, which the frame's track export hands to the project;
    // not owned.
    userProjectExport_V* userProjectExport = nullptr;
    // What start-up and shut-down ask of the web client (the user-info store, the usage report);
    // not owned.
    startupWebClient_V* startupWebClient = nullptr;
    // The toolkit's pictures, which the project library (older projects' image tiles, through
    // start-up) and the photo manager (thumbnails, copies, turns, stamps, through the frame)
    // are handed; not owned.
    hxlImageCodec_V* imageCodec = nullptr;
};
