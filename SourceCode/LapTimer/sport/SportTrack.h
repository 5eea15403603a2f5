#pragma once
// One recorded track of the sport layer: a "TypeTrack" line in the sport index project with
// its named text fields, and a project of its own (the track database) whose first line holds
// the track's GPS points. Every field is read once when the track is built and written back at
// once by its setter. Tracks live until the program ends; tracks, their registries and caches
// are used by one thread at a time.

#include "SportObj.h"
#include "SportStyle.h"

#include "Platform/mfc/CString.h"
#include "hxlTrackStats.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CSportUser;
class hxlDoc_C;
class hxlLine_C;
class hxlWayPoint_C;
class sportLapModel_V;
class utList_C;
class zqUserProject_C;

class CSportTrack;

// Makes the sport track of a line of a track database (the users' track creation); the track
// editing operations make their new tracks through the one their caller hands them. With an
// empty one they make none.
using SportTrackMaker = std::function<CSportTrack*(hxlLine_C* line, CSportUser* owner,
                                                   const CString& trackFile, int type, int deviceModel)>;

class CSportDoc : public CSportObj
{
protected:
    ~CSportDoc() = default;
};

class CSportTrack : public CSportDoc
{
public:
    enum RacingType_E
    {
        RACE_ENDURANCE = 0,
        RACE_SPRINT = 1,
        RACE_QUALIFY = 2,
        RACE_CIRCUIT_OTHER = 3,
        RACE_DRAG = 4,
        RACE_DATA_LOG = 5,
        RACE_RALLY = 6,
    };
    static constexpr int kSportOthers = 8;
    static constexpr int kMaxPOIs = 256;
    static constexpr int kMaxDragStarts = 100;

    // ownerUserId: the object id of the owner's stored user object (0 without an owner).
    CSportTrack(hxlLine_C* storedLine, CSportUser* owner, int ownerUserId = 0);
    ~CSportTrack();
    CSportTrack(const CSportTrack&) = delete;
    CSportTrack& operator=(const CSportTrack&) = delete;

    int getTypeId() const override { return SPORT_TRACK; }

    // Named fields of the stored line. Without an open project reads give empty text and
    // writes are dropped.
    CString getFieldText(const CString& name) const;
    void setFieldText(const CString& name, const CString& text);
    void setFieldInt(const CString& name, int value);
    void setFieldBool(const CString& name, bool value);
    void setFieldDouble(const CString& name, double value);
    void setFieldPair(const CString& name, int a, int b);
    // Whole milliseconds, rounded half up.
    void setFieldDuration(const CString& name, int64_t count);
    int64_t getFieldDuration(const CString& name) const;

    CString getName() const;
    void setName(const CString& name);
    CString getTrackName() const;
    void setTrackName(const CString& name);
    CString getTrackFile() const;
    int getUserId() const { return m_nUserId; }
    // Only the field and the member: moving the track to the user with that id is the users'.
    void setUserId(int id);
    CSportUser* getOwner() const { return m_pOwner; }
    int getSportType() const { return m_nSportType; }
    void setSportType(int type);
    int getRacingType() const { return m_nRacingType; }
    void setRacingType(int type);
    int getVideoNum() const { return m_nVideoNum; }
    float getCarWeight() const { return m_fCarWeight; }
    float getRacerWeight() const { return m_fRacerWeight; }
    int getDeviceModel() const { return m_nDeviceModel; }
    void setDeviceModel(int model);
    const CString& getUsedBcn() const { return m_strUsedBcn; }
    void setUsedBcn(const CString& text);
    const CString& getUsedManualBcn() const { return m_strUsedManualBcn; }
    bool isMarked() const { return m_bMarked; }
    const CString& getMarkedTrackName() const { return m_strMarkedTrackName; }
    const CString& getNote() const { return m_strNote; }
    void setNote(const CString& note);
    // The owner's name run straight into the note (no separator: the lists show it as stored);
    // the note alone without an owner.
    const CString& getDescription();
    const CString& getCircuitType() const { return m_strCircuitType; }
    const CString& getDragStartList() const { return m_strDragStartWp; }
    bool isImported() const { return m_bImported; }
    bool isUploaded() const { return m_bUploaded; }
    double getMapOffsetLat() const { return m_dMapDiffLat; }
    double getMapOffsetLon() const { return m_dMapDiffLon; }
    void getBounds(double* minLat, double* minLon, double* maxLat, double* maxLon) const;

    // Bias in minutes (UTC = local + bias). A track without a stored zone answers 0, no
    // daylight saving and no name.
    void getTimeZone(int& bias, bool& daylight, CString& name);
    void setTimeZone(int bias, bool daylight, const CString& name);
    // With local, both times shifted into the track's zone.
    TimeRange_S getStartEndTime(bool local);
    void getStartDate(bool local, int* year, int* month, int* day);

    hxlLine_C* getStoredLine() const { return m_pStoredLine; }
    hxlDoc_C* getTrackDb(bool open);
    // The line of the track database named as the track, else its first line; null without one.
    hxlLine_C* getLineObject();
    // For a track made from a line it already has.
    void setLineObject(hxlLine_C* line);
    // The samples of the line's way points; null (count 0) without a line.
    TrackSample_S* getPoints(int& count);
    // The way point a sample belongs to.
    hxlWayPoint_C* getSampleWayPoint(int index) const;
    void reloadPoints();
    // The points of interest of the line's via points, at most 256.
    int getPOIs(utList_C& list);

    static CSportTrack* findTrackByLineObject(const hxlLine_C* line);
    // A deleted line leaves the line-to-track map (its record may be reused).
    static void forgetLine(const hxlLine_C* line);
    // Track databases are opened once by name and stay open while the sport project is open.
    static hxlDoc_C* openTrackDb(const CString& name);
    // Takes the project over when it returns true; false when the name is listed already.
    static bool registerTrackDb(zqUserProject_C* project, hxlDoc_C* doc, const CString& name);
    // Closes every track database and forgets their lines: they lie in the projects folder of
    // the sport project that closes, and a name means another database in the next one. The
    // tracks made from them must be gone already.
    static void closeTrackDbs();
    static CString makeNewTrackName();

    // Cuts the line after the way point; the rest becomes a new track "<name>_split", made by
    // `make`. Null without a line, a maker, or when nothing follows the point.
    CSportTrack* splitAt(hxlWayPoint_C* wayPoint, const SportTrackMaker& make);
    const std::vector<CSportTrack*>& getSplitTracks() const { return m_splitTracks; }
    // The points of all tracks in time order as a new track of the first one's owner, made by
    // `make`; the old tracks lose their lines. progress gets 1, 5 .. 95 and 100.
    static CSportTrack* mergeTracks(const std::vector<CSportTrack*>& tracks, const SportTrackMaker& make,
                                    const CString* name, void (*progress)(int percent, void* data),
                                    void* data);

    // Statistics, laps and drag settings.
    bool computeStatistics();
    void updateLapStats();
    void applyIgnoredLaps();
    // Null while no lap model is installed.
    sportLapModel_V* getLapAnalysis();
    int64_t getTotalTime();
    int getTotalLapNum();
    void getFastestLap(int64_t& time, int& lapNo);
    int getFastestLapNo() const { return m_nFastestLapNo; }
    int getMaxSpeedLapNo() const { return m_nMaxSpeedLapNo; }
    double getMaxLapSpeed() const { return m_dMaxLapSpeed; }
    void setDragType(int type, double start, double end);
    void setDragIsDistance(bool isDistance, double start, double end);
    // Both answer whether the track is a drag run.
    bool getDragType(int& type, double& start, double& end) const;
    bool getDragIsDistance(bool& isDistance, double& start, double& end) const;

    // Side files in the track's folder (UTF-16LE with a byte-order mark).
    bool readTrackmapTxt();
    bool writeNoteTxt();
    bool readNoteTxt();
    bool writeStartWpTxt();
    bool readStartWpTxt();
    CString getTrackFolder() const;

    // Whether a device model records drag starts and drag results of its own.
    static bool isDragTimerModel(int deviceModel);
    // A field text that reads as the integer 1.
    static bool isOneText(const CString& text);

private:
    void loadFields();
    // Deletes the stored line with its field values and the line object with its points, via
    // points and their points of interest; the track keeps its members.
    void detachLines();
    bool readFileText(const CString& path, CString& text) const;
    bool writeFileText(const CString& path, const CString& text) const;

    double m_dMinLat = 0;
    double m_dMinLon = 0;
    double m_dMaxLat = 0;
    double m_dMaxLon = 0;
    hxlLine_C* m_pStoredLine = nullptr;
    hxlLine_C* m_pLineObject = nullptr;
    hxlDoc_C* m_pTrackDb = nullptr;
    int m_nUserId = 0;
    TimeRange_S m_time;
    std::unique_ptr<CSportStyle> m_pStyle;
    CSportUser* m_pOwner = nullptr;
    int m_nSportType = kSportOthers;
    int m_nRacingType = RACE_SPRINT;
    int m_nTotalLapNum = 0;
    int m_nFastestLapNo = 0;
    int64_t m_nFastestLapTime = 0;
    int64_t m_nTotalTime = 0;
    int m_nMaxSpeedLapNo = 0;
    double m_dMaxLapSpeed = 0;
    int m_nVideoNum = 0;
    std::vector<TrackSample_S> m_samples;
    std::vector<hxlWayPoint_C*> m_sampleWayPoints;
    bool m_bSamplesBuilt = false;
    std::vector<CSportTrack*> m_splitTracks;
    bool m_bTimeZoneLoaded = false;
    int m_nTimeZoneBias = 0;
    bool m_bDaylight = false;
    CString m_strTimeZoneName;
    std::unique_ptr<sportLapModel_V> m_pLapAnalysis;
    CString m_strNote;
    CString m_strDescription;
    bool m_bMarked = false;
    CString m_strMarkedTrackName;
    float m_fCarWeight = 0;
    float m_fRacerWeight = 0;
    int m_nDeviceModel = 0;
    CString m_strCircuitType;
    CString m_strDragStartWp;
    CString m_strUsedBcn;
    CString m_strUsedManualBcn;
    double m_dMapDiffLat = 0;
    double m_dMapDiffLon = 0;
    bool m_bImported = false;
    bool m_bUploaded = false;
};
