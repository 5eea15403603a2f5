#pragma once
// The track gate files: each local track keeps its gates in <data>/maps/bcns/<id>.bcns, one
// line per gate with its two end points and crossing heading. These operations turn the older
// sources of gates into that form (the catalogue's .bcnx, the older per-track .bcn, a centre
// with heading and width, the user's MyBeacon files), save the current gates back to a track,
// and find a track by the content of its gate file.
//
// The files are UTF-16LE with a byte-order mark, CR LF after every line, created anew on every
// write, numbers with ten decimals in the C locale. Readers take either encoding.

#include "CurrentBeaconSet.h"
#include "LocalTrack.h"
#include "LocalTrackDb.h"
#include "SessList.h"
#include "SessListDb.h"
#include "TrackMapDb.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CTrackBeaconFiles
{
public:
    // `dataFolder` is the program's data folder, without a trailing separator; the stores are the
    // ones every read and write goes to.
    CTrackBeaconFiles(const CString& dataFolder, CLocalTrackDb& tracks, CTrackMapDb& maps,
                      CSessListDb* sessions);

    const CString& getDataFolder() const { return m_strDataFolder; }
    // <data>/maps/bcns, and the gate file of one track in it.
    CString bcnsFolder() const;
    CString bcnsPathOf(int trackId) const;
    // <data>/TrackMap/MyBeacon.
    CString myBeaconFolder() const;

    // The .bcns path of the track; when that file is missing and the track's catalogue gate file
    // exists, the .bcns is written from it first.
    void prepareTrackBcnsFile(const LocalTrack_S* track, CString* bcnsPath);
    // Rebuilds the track's .bcns from the older per-track .bcn (pairs of lines: the type, then
    // the two end points) and the session's path, and stores the track's type and centre.
    void readTrackBeaconFile(const SessList_S* session, LocalTrack_S* track, const CString& bcnsPath);
    // Writes the current gates to the .bcns of the session's track (optionally in driving order
    // first, which also reorders the set) and stores the track's type, centre and, for a user
    // track, its box. Runs under the set's operation lock.
    void saveTrackBeacons(const SessList_S* session, bool reorder, CCurrentBeaconSet* beaconSet);
    // The same for an edited gate list: under the set's operation lock the list becomes the set
    // and is written whole, so a batch assignment can neither replace the set in between nor
    // read a half-written file. With reorder the list takes the driving order too. False when
    // nothing was written (no track of the session, no gate file, no points to order by), with errno
    // then the write's failure (0 when there was nothing to write into). The file and the track's
    // row change as one (CLocalTrackDb::replaceTrackGates); *outcome tells whether a change cut
    // short is left for the next start to finish.
    bool saveTrackGateLines(const SessList_S* session, bool reorder, CCurrentBeaconSet* beaconSet,
                            std::vector<CString>* lines, CLocalTrackDb::GateWrite_E* outcome = nullptr);
    // A user track's type, centre and box (a catalogue track's type and centre) as `lines` give
    // them, the first gate being the start.
    static void takeGateGeometry(const std::vector<CString>& lines, LocalTrack_S* track);
    // A user track "Simple Lap [n]" with one start/finish gate across (lat, lon) at right angles
    // to heading, width metres long; the session is renamed to it. A track whose gate file holds
    // exactly that gate already is taken instead; a gate off the globe makes nothing.
    void makeGateBcnsFromCentre(int sessId, float lat, float lon, float heading, int width);
    // The one start/finish line across (lat, lon) at right angles to heading, width metres long;
    // empty for a gate off the globe.
    static CString simpleLapGateLine(float lat, float lon, float heading, int width);
    // Adds the user track "Simple Lap [n]" (next free n) centred on (lat, lon) with that one gate
    // as its .bcns, whatever tracks have it already; its id (0 when nothing was added) and name.
    int addSimpleLapTrack(float lat, float lon, float heading, int width, CString* name);
    // What one MyBeacon import did, entry by entry.
    struct MyBeaconImport_S
    {
        int added = 0;    // user tracks made, each with its gate file
        int existing = 0; // entries whose name a user track has already
        int unusable = 0; // entries without a readable name, beacon file or gate, or not stored
    };
    // Adds the MyBeacon tracks that have no user track of their name yet; an entry without a name
    // is skipped. Runs after the start-up recovery (CStartupRecovery) has finished the track
    // changes a stop cut short.
    MyBeaconImport_S importMyBeaconTracks();
    // The id of a local track whose .bcns holds exactly these lines (and, when name is not
    // empty, whose fName is name); 0 when none.
    int findTrackByBcnsContent(const std::vector<CString>* lines, const CString& name);

    // Every point of the session, in id order; empty when there are none.
    static std::vector<WayPoint_S> readSessionPoints(int sessId);

private:
    bool ensureBcnsFolder() const;
    // saveTrackBeacons without the lock, which the caller holds.
    bool writeTrackBeacons(const SessList_S* session, bool reorder, CCurrentBeaconSet* beaconSet,
                           int* writeError = nullptr, CLocalTrackDb::GateWrite_E* outcome = nullptr);

    CString m_strDataFolder;
    CLocalTrackDb* m_pTracks;
    CTrackMapDb* m_pMaps;
    CSessListDb* m_pSessions;
};
