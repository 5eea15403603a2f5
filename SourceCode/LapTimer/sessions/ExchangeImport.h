#pragma once
// Sessions that arrive as exchange files, dropped on the main window or chosen with "Import
// sessions...": a session package (".lqzx", this program's own export) or an old track package
// (".lqz", the sport layer's project export) whose tracks become sessions. Both reuse the
// stores' and the sport layer's readers; this class only drives them, turns the sport tracks
// into session rows and point files, and re-analyses what it added. GUI thread.

#include "SessionReanalysis.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class CGeoCalc;
class CImportedSessionWriter;
class CLocalTrackDb;
class CSessListDb;
class CSportTrack;
class sessionChooser_V;

// What the import asks of the windows. Tests answer with a scripted fake.
class exchangeImportUi_V
{
public:
    virtual ~exchangeImportUi_V() = default;
    // Runs `use` with the session chooser in its package mode; the chooser lives only for the
    // call.
    virtual void withPackageChooser(const std::function<void(sessionChooser_V&)>& use) = 0;
    // The type-setting dialog with "Roadbook" offered; false on Cancel.
    virtual bool chooseRaceType(int& raceType) = 0;
    // The wait cursor.
    virtual void setBusy(bool busy) = 0;
    // The shared progress bar, moved while the sport layer reads the tracks.
    virtual void setProgress(int percent) = 0;
};

// The points of one sport track as session way points, with their box.
struct SportTrackPoints_S
{
    std::vector<WayPoint_S> points;
    double minLat = 0;
    double maxLat = 0;
    double minLon = 0;
    double maxLon = 0;
};

class CExchangeImport
{
public:
    enum Kind_E
    {
        KIND_NONE = 0,
        KIND_PACKAGE = 1, // ".lqzx"
        KIND_LQZ = 2,     // ".lqz"
    };

    // Null stores make every import fail, as the frame's missing stores do.
    CExchangeImport(CSessListDb* sessions, CLocalTrackDb* tracks, sessionReanalysis_V& analyser,
                    CGeoCalc& geo);

    // Which import a path goes to: a plain, case-sensitive search of the whole path, ".lqzx"
    // before ".lqz" (which it contains); an occurrence at the path's very first character does
    // not count.
    static Kind_E kindOfPath(const CString& path);

    // Dispatches by kindOfPath; false for any other path. True when a session was added; the
    // caller then tells the views (the last one is the current session).
    bool importFile(const CString& path, exchangeImportUi_V& ui);
    // The session package: unpacked by the package reader (entries that are not a package's
    // plain names are refused), the chosen sessions added under new ids, each analysed before it
    // counts. A write that fails, or an entry that cannot be unpacked whole, stops the import
    // with a message naming the session and why; every chosen session left out is named with
    // why; a file that is no package is said. No duplicate test: a package imported twice adds
    // its sessions twice.
    bool importSessionPackage(const CString& path, exchangeImportUi_V& ui);
    // The old track package: its users made, a race type asked, its tracks read by the sport
    // layer and each turned into a new session.
    bool importLqzFiles(const CString& path, exchangeImportUi_V& ui);

    // startTime of a session made from a track: the track's local start (100 ns units since
    // 1601, as the track gives it) back to seconds since 1970 plus the bias, so the UTC start
    // plus an hour when the daylight flag is set; 0 when not above 0.
    static int32_t sessionStartTime(int64_t localStart, int bias);
    // The point file's model name for a track's device model code; empty past code 3.
    static CString modelNameOfCode(int code);
    // The track's points in order, each with its time, heading toward the next point and the
    // distance run from the first. Samples without a way point are left out, or with
    // keepBareSamples kept as empty rows (the legacy conversion keeps every sample's row).
    static SportTrackPoints_S convertTrackPoints(CSportTrack& track, CGeoCalc& geo, bool keepBareSamples);

private:
    // One track into one session, whole (its row, points and analysis) or not at all; its id,
    // or 0 when the track has no points or a write failed (`failed` set, the writer keeps why).
    int importTrack(CSportTrack& track, CImportedSessionWriter& writer, bool& failed);

    CSessListDb* m_pSessions;
    CLocalTrackDb* m_pTracks;
    sessionReanalysis_V& m_analyser;
    CGeoCalc& m_geo;
};
