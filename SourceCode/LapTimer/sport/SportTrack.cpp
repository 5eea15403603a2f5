/*
 * Ties a sport track's stored line, whose fields are all text, to the GPS points kept in its own
 * database. Construction makes the stored name unique and then parses the field texts into
 * members; the setters of parsed fields change text and member together. Points are loaded on
 * demand: getPoints asks getLineObject for the line, which goes through getTrackDb and openTrackDb
 * to a shared list of open databases. A second shared map, filled by setLineObject, leads from a
 * line back to its track. Neither registry has a lock, and closeTrackDbs empties both.
 */
#include "SportTrack.h"

#include "SportFieldCache.h"
#include "SportLapModel.h"
#include "SportUser.h"

#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlFolderScan.h"
#include "hxlGpsLog.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlStyle.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"
#include "utList.h"
#include "zqPath.h"
#include "zqUserProject.h"

#include <chrono>
#include <cwchar>
#include <unordered_map>

namespace
{
// Indexed by RacingType_E. These exact spellings are written to and compared with the stored
// field, so changing one makes loadFields read existing tracks of that type as sprint.
const wchar_t* const kRacingTypes[] = {L"Endurance",  L"Sprint",  L"Qualify",    L"CircuitOhter",
                                       L"DragRacing", L"DataLog", L"RallyRacing"};
// Indexed by the sport type number; the last entry, 8, has to stay at kSportOthers. The spellings
// are stored text as well.
const wchar_t* const kSportTypes[] = {L"Cycling", L"Running",    L"Hiking",     L"MotorCycling", L"Rowing",
                                      L"Skiing",  L"MultiSport", L"Car Racing", L"Others"};

// An open track database under the name it is looked up by. The entry owns the project, so doc is
// to be used only while the entry is listed.
struct DBFileStru
{
    CString name;
    hxlDoc_C* doc = nullptr;
    std::unique_ptr<zqUserProject_C> project;
};

std::vector<DBFileStru>& openTrackDbs()
{
    static std::vector<DBFileStru> dbs;
    return dbs;
}

// The pointers on both sides are borrowed. An entry stays until forgetLine or closeTrackDbs
// removes it.
std::unordered_map<const hxlLine_C*, CSportTrack*>& lineTracks()
{
    static std::unordered_map<const hxlLine_C*, CSportTrack*> map;
    return map;
}

// Empty or non-numeric text gives 0 and anything after the digits is ignored, so a missing field
// reads as 0 without a check by the caller.
int toInt(const CString& text)
{
    return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
}

double toDouble(const CString& text)
{
    return std::wcstod(text.GetString(), nullptr);
}

// A track's own folder name, as stored in its fields and in packages: one plain folder name
// in the sport database folder, never a path that leads out of it.
bool isPlainFolderName(const CString& name)
{
    return zqIsPlainFileName(name.GetString());
}

bool isOne(const CString& text)
{
    return !text.IsEmpty() && toInt(text) == 1;
}

// Tells two kinds of null apart through field: a null definition means the field does not exist, a
// set one means the line has no value for it yet. Without a line, *field is left untouched, so the
// caller must preset it to null.
hxlValue_C* valueOf(const CString& name, const hxlLine_C* line, hxlValueDef_C** field = nullptr)
{
    if (!line)
        return nullptr;
    hxlValueDef_C* def = getTrackField(name);
    if (field)
        *field = def;
    return def ? def->findValueOfLine(line) : nullptr;
}
} // namespace

CSportTrack::CSportTrack(hxlLine_C* storedLine, CSportUser* owner, int ownerUserId)
    : m_pStoredLine(storedLine), m_pOwner(owner)
{
    if (m_pStoredLine)
    {
        // The name is written back only when it had to change, so building a track with a unique
        // name leaves the stored line alone.
        const CString unique = makeUniqueTrackName(this, getName());
        if (unique != getName())
            m_pStoredLine->setName(unique);
    }
    // This has to come before loadFields: the owner's id is only the fallback, and a stored
    // FieldUserID replaces it.
    m_nUserId = owner ? ownerUserId : 0;
    if (getTrackType())
        loadFields();
    if (m_pStoredLine)
    {
        // A line that has no style yet gets its own from the index document, so the style record
        // wraps what that call returns.
        hxlStyle_C* style = hxlFindStyle(m_pStoredLine);
        if (!style)
            style = hxlGetOwnStyle(getHxlLib().getDoc(), m_pStoredLine);
        m_pStyle = std::make_unique<CSportStyle>(style);
    }
}

// Defined here because the header only forward-declares the lap model, and destroying the
// unique_ptr to it needs the complete type.
CSportTrack::~CSportTrack() = default;

void CSportTrack::loadFields()
{
    const CString userId = getFieldText(L"FieldUserID");
    if (!userId.IsEmpty())
        m_nUserId = toInt(userId);
    // A 64-bit time is stored as two signed decimals. Going through uint32_t keeps a negative low
    // half from spreading its sign into the high half: "1 -1" gives 0x1FFFFFFFF. Unless both
    // numbers parse, the member keeps its default.
    int high = 0, low = 0;
    if (std::swscanf(getFieldText(L"FieldStartTime").GetString(), L"%d %d", &high, &low) == 2)
        m_time.start = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                            static_cast<uint32_t>(low));
    high = low = 0;
    if (std::swscanf(getFieldText(L"FieldEndTime").GetString(), L"%d %d", &high, &low) == 2)
        m_time.end = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                          static_cast<uint32_t>(low));

    const CString sport = getFieldText(L"SportType");
    // The default covers unknown or missing text, so the loop need not test the last entry.
    m_nSportType = kSportOthers;
    for (int i = 0; i < kSportOthers; ++i)
        if (sport == kSportTypes[i])
        {
            m_nSportType = i;
            break;
        }
    const CString racing = getFieldText(L"RacingType");
    // Unknown or missing racing text counts as a sprint.
    m_nRacingType = RACE_SPRINT;
    for (int i = 0; i <= RACE_RALLY; ++i)
        if (racing == kRacingTypes[i])
        {
            m_nRacingType = i;
            break;
        }

    m_nVideoNum = toInt(getFieldText(L"VideoNum"));
    m_nDeviceModel = toInt(getFieldText(L"DeviceModel"));
    m_fCarWeight = static_cast<float>(toDouble(getFieldText(L"CarWeight")));
    m_fRacerWeight = static_cast<float>(toDouble(getFieldText(L"RacerWeight")));
    m_strNote = getFieldText(L"FieldNote");
    m_strMarkedTrackName = getFieldText(L"MarkedTrackName");
    m_strCircuitType = getFieldText(L"K3kCircuitType");
    m_strDragStartWp = getFieldText(L"K3kDragStartWp");
    m_strUsedBcn = getFieldText(L"UsedBcn");
    m_strUsedManualBcn = getFieldText(L"UsedManualBcn");
    m_bMarked = isOne(getFieldText(L"MarkedTrack"));
    m_bImported = isOne(getFieldText(L"FieldImported"));
    m_bUploaded = isOne(getFieldText(L"FieldPMJUploaded"));
    m_dMapDiffLat = toDouble(getFieldText(L"TrackMapDiffLat"));
    m_dMapDiffLon = toDouble(getFieldText(L"TrackMapDiffLon"));
    m_nTotalLapNum = toInt(getFieldText(L"TotalLapNumField"));
    m_nFastestLapNo = toInt(getFieldText(L"FastestLapNoField"));
    m_nMaxSpeedLapNo = toInt(getFieldText(L"MaxSpeedLapNo"));
    // Durations are stored in milliseconds and held in 100-nanosecond units, so they go through
    // getFieldDuration and not toInt.
    m_nFastestLapTime = getFieldDuration(L"FastestLapTime");
    m_nTotalTime = getFieldDuration(L"FieldTotalTime");
    m_dMaxLat = toDouble(getFieldText(L"MaxLat"));
    m_dMaxLon = toDouble(getFieldText(L"MaxLon"));
    m_dMinLat = toDouble(getFieldText(L"MinLat"));
    m_dMinLon = toDouble(getFieldText(L"MinLon"));
    m_dMaxLapSpeed = toDouble(getFieldText(L"MaxLapSpeed"));
}

CString CSportTrack::getFieldText(const CString& name) const
{
    const hxlValue_C* value = valueOf(name, m_pStoredLine);
    return value && value->getText() ? CString(value->getText()) : CString();
}

// The value record is created on the first write and reused later. Without a line or a field
// definition, field stays null and the text is dropped.
void CSportTrack::setFieldText(const CString& name, const CString& text)
{
    hxlValueDef_C* field = nullptr;
    hxlValue_C* value = valueOf(name, m_pStoredLine, &field);
    if (!field)
        return;
    if (value)
        value->setText(text);
    else
        hxlCreateValue(getHxlLib().getDoc(), text, m_pStoredLine, field);
}

void CSportTrack::setFieldInt(const CString& name, int value)
{
    CString text;
    text.Format(L"%d", value);
    setFieldText(name, text);
}

void CSportTrack::setFieldBool(const CString& name, bool value)
{
    setFieldText(name, value ? L"1" : L"0");
}

void CSportTrack::setFieldDouble(const CString& name, double value)
{
    CString text;
    text.Format(L"%f", value);
    setFieldText(name, text);
}

// Writes the same "%d %d" form that loadFields scans for the start and end times.
void CSportTrack::setFieldPair(const CString& name, int a, int b)
{
    CString text;
    text.Format(L"%d %d", a, b);
    setFieldText(name, text);
}

// Counts are in 100-nanosecond units, 10000 to the millisecond: 14999 is stored as 1 and 15000 as
// 2. Reading 2 back gives 20000, so anything finer than a millisecond is lost.
void CSportTrack::setFieldDuration(const CString& name, int64_t count)
{
    setFieldInt(name, static_cast<int>((count + 5000) / 10000));
}

int64_t CSportTrack::getFieldDuration(const CString& name) const
{
    return static_cast<int64_t>(toInt(getFieldText(name))) * 10000;
}

CString CSportTrack::getName() const
{
    return m_pStoredLine && m_pStoredLine->getName() ? CString(m_pStoredLine->getName()) : CString();
}

// The name actually stored can differ from the one asked for, as it is made unique first. Callers
// that need the result should read getName afterwards.
void CSportTrack::setName(const CString& name)
{
    if (name == getName())
        return;
    const CString unique = makeUniqueTrackName(this, name);
    if (m_pStoredLine)
        m_pStoredLine->setName(unique);
    // getLineObject picks the line whose name equals the track's, so a loaded line is renamed
    // together with the stored one.
    if (m_pLineObject)
    {
        setTrackName(unique);
        m_pLineObject->setName(unique);
    }
}

CString CSportTrack::getTrackName() const
{
    return getFieldText(L"FieldTrackName");
}

void CSportTrack::setTrackName(const CString& name)
{
    setFieldText(L"FieldTrackName", name);
}

CString CSportTrack::getTrackFile() const
{
    return getFieldText(L"FieldTrackFile");
}

void CSportTrack::setUserId(int id)
{
    setFieldInt(L"FieldUserID", id);
    m_nUserId = id;
}

void CSportTrack::setSportType(int type)
{
    m_nSportType = type;
    setFieldText(L"SportType",
                 type >= 0 && type <= kSportOthers ? kSportTypes[type] : kSportTypes[kSportOthers]);
}

void CSportTrack::setRacingType(int type)
{
    m_nRacingType = type;
    // A type outside the table is stored as empty text, which loadFields reads as a sprint.
    setFieldText(L"RacingType", type >= 0 && type <= RACE_RALLY ? kRacingTypes[type] : L"");
}

void CSportTrack::setDeviceModel(int model)
{
    m_nDeviceModel = model;
    setFieldInt(L"DeviceModel", model);
}

void CSportTrack::setUsedBcn(const CString& text)
{
    m_strUsedBcn = text;
    setFieldText(L"UsedBcn", text);
}

void CSportTrack::setNote(const CString& note)
{
    m_strNote = note;
    setFieldText(L"FieldNote", note);
}

// The text is rebuilt in a member on each call, so a reference kept from an earlier call changes
// with the next one.
const CString& CSportTrack::getDescription()
{
    m_strDescription = m_pOwner ? m_pOwner->getName() + m_strNote : m_strNote;
    return m_strDescription;
}

void CSportTrack::getBounds(double* minLat, double* minLon, double* maxLat, double* maxLon) const
{
    *minLat = m_dMinLat;
    *minLon = m_dMinLon;
    *maxLat = m_dMaxLat;
    *maxLon = m_dMaxLon;
}

void CSportTrack::getTimeZone(int& bias, bool& daylight, CString& name)
{
    if (!m_bTimeZoneLoaded)
    {
        const CString text = getFieldText(L"FieldTimeZone");
        // The absence of a zone is not cached, so a zone stored later through the field setters is
        // still found on the next call.
        if (text.IsEmpty())
        {
            bias = 0;
            daylight = false;
            name.Empty();
            return;
        }
        m_nTimeZoneBias = toInt(text);
        m_bDaylight = isOne(getFieldText(L"FieldDST"));
        m_strTimeZoneName = getFieldText(L"FieldTimeZoneString");
        m_bTimeZoneLoaded = true;
    }
    bias = m_nTimeZoneBias;
    daylight = m_bDaylight;
    name = m_strTimeZoneName;
}

void CSportTrack::setTimeZone(int bias, bool daylight, const CString& name)
{
    setFieldInt(L"FieldTimeZone", bias);
    setFieldBool(L"FieldDST", daylight);
    setFieldText(L"FieldTimeZoneString", name);
    m_nTimeZoneBias = bias;
    m_bDaylight = daylight;
    m_strTimeZoneName = name;
    m_bTimeZoneLoaded = true;
}

TimeRange_S CSportTrack::getStartEndTime(bool local)
{
    TimeRange_S range = m_time;
    if (local)
    {
        int bias = 0;
        bool daylight = false;
        CString name;
        getTimeZone(bias, daylight, name);
        // One minute is 600000000 units of 100 nanoseconds. The bias is negated because UTC =
        // local + bias: a bias of -60 with daylight saving shifts both times by 60 + 60 = 120
        // minutes forward.
        const int64_t shift = (-static_cast<int64_t>(bias) + (daylight ? 60 : 0)) * 600000000LL;
        range.start += shift;
        range.end += shift;
    }
    return range;
}

void CSportTrack::getStartDate(bool local, int* year, int* month, int* day)
{
    int hour = 0, minute = 0, second = 0;
    // The range already carries the zone shift, so no bias or daylight saving is passed on;
    // passing them would apply the zone twice.
    getStartEndTime(local).getStartParts(0, false, year, month, day, &hour, &minute, &second);
}

// A failed open is not remembered, so the next call with open set tries again. With open false,
// only a database this track has already obtained is returned.
hxlDoc_C* CSportTrack::getTrackDb(bool open)
{
    if (!m_pTrackDb && open)
        m_pTrackDb = openTrackDb(getTrackFile());
    return m_pTrackDb;
}

hxlLine_C* CSportTrack::getLineObject()
{
    if (m_pLineObject)
        return m_pLineObject;
    if (!m_pStoredLine)
        return nullptr;
    hxlDoc_C* doc = getTrackDb(true);
    if (!doc)
        return nullptr;
    utList_C lines;
    if (doc->listLines(lines, nullptr, true) < 1)
        return nullptr;
    // A split leaves both halves in one database, each named as its track.
    hxlLine_C* line = static_cast<hxlLine_C*>(lines.headPosition()->item);
    const CString name = getName();
    for (utListNode_S* pos = lines.headPosition(); pos;)
    {
        auto* candidate = static_cast<hxlLine_C*>(lines.getNext(pos));
        if (candidate->getName() && name == candidate->getName())
        {
            line = candidate;
            break;
        }
    }
    // Caches the line and enters it in the map, so later calls return at once and
    // findTrackByLineObject can find this track.
    setLineObject(line);
    return m_pLineObject;
}

// Passing null clears only the member; the old line's map entry stays until forgetLine is called
// for it.
void CSportTrack::setLineObject(hxlLine_C* line)
{
    m_pLineObject = line;
    if (line)
        lineTracks()[line] = this;
}

void CSportTrack::forgetLine(const hxlLine_C* line)
{
    lineTracks().erase(line);
}

bool CSportTrack::isDragTimerModel(int deviceModel)
{
    // Drag starts are only ever listed for drag runs of the two removable-drive lap timers
    // (device types 1 and 2): they alone get a drag set-up from their own drag header and drag
    // results files when their logs are read. Type 3 is a logger without any drag set-up, so
    // its tracks hold no drag start list and no drag type of the device's making.
    return deviceModel == 1 || deviceModel == 2;
}

// The samples are built once and then served from the member. The returned pointer goes into that
// vector, so reloadPoints invalidates it.
TrackSample_S* CSportTrack::getPoints(int& count)
{
    count = 0;
    if (!m_bSamplesBuilt)
    {
        hxlLine_C* line = getLineObject();
        if (!line)
            return nullptr;
        std::vector<TrackPoint_S> points;
        m_sampleWayPoints.clear();
        for (hxlWayPoint_C* wp = line->getFirstWayPoint(); wp; wp = wp->nextPoint())
        {
            TrackPoint_S p;
            p.longitude = wp->getLongitude();
            p.latitude = wp->getLatitude();
            p.altitude = wp->getAltitude();
            uint32_t high = 0, low = 0;
            double speed = 0;
            p.hasGpsLog = wp->getGpsLog(&high, &low, &speed);
            p.speed = speed;
            p.time = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
            points.push_back(p);
            // Kept in step with points, entry for entry, because getSampleWayPoint uses a sample's
            // point number as an index into this list.
            m_sampleWayPoints.push_back(wp);
            // The line's last way point ends the walk even if nextPoint would lead further.
            if (wp == line->getLastWayPoint())
                break;
        }
        m_samples = buildTrackSamples(points);
        m_bSamplesBuilt = true;
    }
    count = static_cast<int>(m_samples.size());

    // Runs on every call, also when the samples were built earlier; setting the same flags again
    // changes nothing.
    if (m_nRacingType == RACE_DRAG && isDragTimerModel(m_nDeviceModel))
    {
        // The zero fill doubles as the end mark for the marking loop below.
        int indices[kMaxDragStarts] = {};
        int pos = 0;
        for (int i = 0; i < kMaxDragStarts && pos < m_strDragStartWp.GetLength(); ++i)
        {
            int comma = m_strDragStartWp.Find(L',', pos);
            // The last number has no comma after it, so it runs to the end of the text.
            if (comma < 0)
                comma = m_strDragStartWp.GetLength();
            indices[i] = toInt(m_strDragStartWp.Mid(pos, comma - pos));
            pos = comma + 1;
        }
        for (int i = 0; i < kMaxDragStarts; ++i)
        {
            // Zero is a valid sample number only in first place; later it means the list has
            // ended. "0,120,450" marks samples 0, 120 and 450 and stops at the fourth entry. An
            // empty list reads as a first entry of 0 and marks sample 0.
            if (indices[i] <= 0 && i > 0)
                break;
            // Numbers beyond the samples are skipped without ending the list.
            if (indices[i] >= 0 && indices[i] < count)
                m_samples[static_cast<size_t>(indices[i])].dragStart = true;
        }
    }
    return count ? m_samples.data() : nullptr;
}

// Goes from sample to point number to way point. It builds nothing itself, so it answers null
// until getPoints has run.
hxlWayPoint_C* CSportTrack::getSampleWayPoint(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_samples.size()))
        return nullptr;
    const int point = m_samples[static_cast<size_t>(index)].point;
    return point >= 0 && point < static_cast<int>(m_sampleWayPoints.size())
               ? m_sampleWayPoints[static_cast<size_t>(point)]
               : nullptr;
}

// The old samples are dropped even when no line can be had; the track then has none until a later
// getPoints succeeds.
void CSportTrack::reloadPoints()
{
    m_samples.clear();
    m_sampleWayPoints.clear();
    m_bSamplesBuilt = false;
    if (getLineObject())
    {
        int count = 0;
        getPoints(count);
    }
}

// Appends to the list without clearing it and returns how many were added. Via points without a
// point of interest are passed over and do not count towards the limit.
int CSportTrack::getPOIs(utList_C& list)
{
    hxlLine_C* line = getLineObject();
    if (!line)
        return 0;
    int added = 0;
    auto* via = static_cast<hxlViaPoint_C*>(line->getRelated(HXL_VP, line->m_nVPId));
    // A damaged chain must not loop forever: a line holds no more via points than records.
    for (int guard = 0; via && added < kMaxPOIs && guard < 10000000; ++guard)
    {
        if (hxlPOI_C* poi = via->getPOI())
        {
            list.addTail(poi);
            ++added;
        }
        via = static_cast<hxlViaPoint_C*>(via->getRelated(HXL_VP, via->m_nNextId));
    }
    return added;
}

CSportTrack* CSportTrack::findTrackByLineObject(const hxlLine_C* line)
{
    const auto found = lineTracks().find(line);
    return found == lineTracks().end() ? nullptr : found->second;
}

hxlDoc_C* CSportTrack::openTrackDb(const CString& name)
{
    for (const DBFileStru& entry : openTrackDbs())
        if (entry.name == name)
            return entry.doc;
    // The name comes from a stored field and becomes part of a path, so it is checked before the
    // folder is built. Names already listed are answered above without this check.
    if (!isPlainFolderName(name))
        return nullptr;
    const CString folder = joinPath(getHxlLib().getProjectsFolder(), name, true);
    auto project = std::make_unique<zqUserProject_C>();
    hxlDoc_C* doc = project->open(folder);
    // Nothing is listed on failure, and the project is freed on return.
    if (!doc)
        return nullptr;
    openTrackDbs().insert(openTrackDbs().begin(), DBFileStru{name, doc, std::move(project)});
    return doc;
}

// On false the project is not taken, so the caller still owns it and has to dispose of it.
bool CSportTrack::registerTrackDb(zqUserProject_C* project, hxlDoc_C* doc, const CString& name)
{
    for (const DBFileStru& entry : openTrackDbs())
        if (entry.name == name)
            return false;
    openTrackDbs().insert(openTrackDbs().begin(),
                          DBFileStru{name, doc, std::unique_ptr<zqUserProject_C>(project)});
    return true;
}

void CSportTrack::closeTrackDbs()
{
    // The map goes first, so no entry is left keyed by a line of a database that is being closed.
    lineTracks().clear();
    openTrackDbs().clear();
}

CString CSportTrack::makeNewTrackName()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    hxlFileTime_S ft{};
    // Nanoseconds divided by 100 give 100-nanosecond ticks since 1970; the constant moves them to
    // the file time epoch.
    ft.setValue(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100) +
        hxlFileTime_S::kUnixEpoch);
    CString name;
    // Both halves are printed as signed numbers, so a low half from 0x80000000 up appears with a
    // minus sign in the name.
    name.Format(L"Track_%d_%d", static_cast<int>(ft.high), static_cast<int>(ft.low));
    return name;
}

bool CSportTrack::isOneText(const CString& text)
{
    return isOne(text);
}

CString CSportTrack::getTrackFolder() const
{
    // An empty result means that there is no usable folder; callers must not build a file path
    // from it.
    if (!isPlainFolderName(getTrackFile()))
        return CString();
    return joinPath(getHxlLib().getProjectsFolder(), getTrackFile(), false);
}
