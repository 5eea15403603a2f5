#pragma once
// What the frame's initialisation thread prepares while the main window is made, before any
// panel reads a store (after the start-up recovery, CStartupRecovery): option defaults, the user's
// drag types, the data folder's own folders, the official track catalogue the installer
// delivered, the track-images flag and the summary of every data-log session. The frame joins the thread before it builds the lap main page.

#include "SportProjMgr.h"

#include "Platform/mfc/CString.h"

class CSessListDb;

class CStartupInit
{
public:
    // `sessions` may be null (no session list store): the data-log step is skipped then.
    CStartupInit(const CString& dataFolder, CSportProjMgr& projMgr, CSessListDb* sessions);

    // Every step in order; true when the track images are to be downloaded.
    bool run();

    // ShowGForceTime 0 becomes 2; the value is cached in the project manager.
    void initGForceTime();
    // The drag types of the options, each once, into the project manager.
    void loadDragTypes();
    // RallyBeacon, TrackMap and TrackMap/MyBeacon of the data folder.
    void makeDataFolders();
    // The installer's copies: moved into place on the first start after an installation,
    // deleted when the working catalogue is there already.
    void installCatalogue();
    // True when the track images are to be downloaded (never downloaded, or the picture
    // folder had gone and was made again).
    bool checkTrackImages();
    // Duration and distance of every data-log session from its first and last point.
    void recomputeDataLogSessions();

    // One drag type option ("%d %f %f %d": kind, start, end, imperial) with its values in the
    // stored units: distances in km, speeds in km/h. False when the text is not four numbers.
    static bool dragTypeOfOption(const CString& text, CSportProjMgr::DragType& out);

private:
    CString m_strDataFolder;
    CSportProjMgr& m_projMgr;
    CSessListDb* m_pSessions;
};
