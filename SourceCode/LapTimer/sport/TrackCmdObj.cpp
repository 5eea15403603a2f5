/*
 * Carries out the track commands split, merge and move, and hands undo and redo on to the undo
 * history. Each command can be called directly or by name: the handlers in the table turn JSON
 * arguments into objects, cast the owner back to the command object and call the same public
 * method. A command notes its name and arguments before it acts, so the note describes the state
 * before the change. RegisterCmdTable makes these commands known along with the tool and profile
 * ones.
 */
#include "TrackCmdObj.h"

#include "ProfileCmdObj.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "ToolCmdObj.h"

#include "CmdRegistry.h"
#include "LangString.h"
#include "MoveWayPointUndo.h"
#include "NotifyData.h"
#include "UndoObj.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLib.h"
#include "hxlNotifyRegistry.h"
#include "hxlPOI.h"
#include "hxlWayPoint.h"
#include "zqGeoPoint.h"

#include <cwchar>
#include <memory>

namespace
{
// Listeners of 301 take a session record: a track is no session, so they hear "no session
// selected" and reload what they show.
void notifyTrackChanged()
{
    SessionSelection_S selection;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, &selection);
}

hxlObject_C* findRecord(int kind, int64_t id)
{
    hxlDoc_C* doc = getHxlLib().getDoc();
    // The store takes 32-bit ids, so larger ones are refused before the cast; otherwise 4294967297
    // would wrap round to 1 and find a different record.
    if (!doc || !doc->getDb() || id <= 0 || id > 0xFFFFFFFFLL)
        return nullptr;
    hxlObject_C* record = doc->getDb()->getRecord(kind, static_cast<uint32_t>(id));
    // A record marked as deleted is treated like one that does not exist.
    return record && !record->isDeleted() ? record : nullptr;
}

// Accepts a double, an integer or a number kept as text. A missing object, key or text gives 0.
double numberOf(zqJsonValue_C* object, const wchar_t* key)
{
    zqJsonValue_C* v = object ? object->member(key) : nullptr;
    if (!v)
        return 0;
    if (v->getType() == jsonDouble)
        return v->getDouble();
    if (v->getType() == jsonInt)
        return static_cast<double>(v->getInt64());
    return v->getString() ? std::wcstod(v->getString(), nullptr) : 0;
}

struct MergeProgress_S
{
    cmdProgress_V* window;
};

// The track merge cannot stop half-way, so a cancel in the window only stops the bar.
void mergeStep(int percent, void* data)
{
    // data is the MergeProgress_S that mergeTrack keeps on its stack, so it is valid only while
    // the merge runs. The window in it may be null.
    auto* p = static_cast<MergeProgress_S*>(data);
    if (p->window && !p->window->isCancelled())
        p->window->setPos(percent);
}

// The cast is right only if the owner is the pointer that registerCommands passed to bind, which
// is a trackCmdObj_C.
trackCmdObj_C& self(void* owner)
{
    return *static_cast<trackCmdObj_C*>(owner);
}

CmdResult* onSplitTrack(void* owner, zqJsonValue_C* args)
{
    zqJsonValue_C* id = args ? args->member(L"wayPointId") : nullptr;
    // A missing or unknown id ends up as a null way point, which splitTrack reports as a failed
    // command.
    auto* wp = static_cast<hxlWayPoint_C*>(findRecord(HXL_WP, id ? id->getInt64() : 0));
    return self(owner).splitTrack(wp);
}

CmdResult* onMergeTrack(void* owner, zqJsonValue_C*)
{
    return self(owner).mergeTrack(nullptr, {});
}

CmdResult* onMoveObject(void* owner, zqJsonValue_C* args)
{
    zqJsonValue_C* type = args ? args->member(L"objectType") : nullptr;
    const wchar_t* text = type ? type->getString() : nullptr;
    int kind = 0;
    if (text && std::wcscmp(text, L"placemark") == 0)
        kind = HXL_POI;
    else if (text && std::wcscmp(text, L"waypoint") == 0)
        kind = HXL_WP;
    else if (text && std::wcscmp(text, L"track") == 0)
        kind = HXL_LINE;
    // A type that is none of the three texts is passed on as a null object, for which moveObject
    // returns code 0 without logging a call.
    if (!kind)
        return self(owner).moveObject(nullptr, zqGeoPoint_C(), nullptr);
    // args needs no further test here, because a kind is found only when the arguments exist.
    zqJsonValue_C* id = args->member(L"objectId");
    hxlObject_C* object = findRecord(kind, id ? id->getInt64() : 0);
    zqJsonValue_C* coord = args->member(L"coord");
    // The point takes longitude before latitude. A missing coord, or a missing part of it, gives
    // 0.
    const zqGeoPoint_C position(numberOf(coord, L"lng"), numberOf(coord, L"lat"), numberOf(coord, L"alt"));
    return self(owner).moveObject(object, position, getHxlLib().getDoc());
}

CmdResult* onUndo(void*, zqJsonValue_C*)
{
    return undoLastAction();
}

CmdResult* onRedo(void*, zqJsonValue_C*)
{
    return redoLastAction();
}

const CmdMethodEntry_S kTable[] = {
    {L"splitTrack", onSplitTrack},
    {L"mergeTrack", onMergeTrack},
    {L"moveObject", onMoveObject},
    {L"undo", onUndo},
    {L"redo", onRedo},
};
} // namespace

trackCmdObj_C::trackCmdObj_C(ProjectServices_S services) : m_services(std::move(services)), m_table(kTable) {}

void trackCmdObj_C::registerCommands()
{
    m_table.bind(this);
}

// Finds the track through the way point's line and splits it there. With a null way point or a
// line that belongs to no track, the command is still logged with its id and ends as failed.
CmdResult* trackCmdObj_C::splitTrack(hxlWayPoint_C* wayPoint)
{
    static CmdResult result;
    zqJsonValue_C args(jsonObject);
    args.addMember(L"wayPointId", jsonNew(static_cast<long long>(wayPoint ? wayPoint->getId() : 0)));
    beginCmd(result, L"splitTrack", args);
    CSportTrack* track = wayPoint ? CSportTrack::findTrackByLineObject(wayPoint->getLine()) : nullptr;
    CSportTrack* split = track ? track->splitAt(wayPoint, createTrackFromLine) : nullptr;
    // Both histories are dropped and the listeners told whether or not the split succeeded.
    clearUndoHistory();
    clearRedoStack();
    notifyTrackChanged();
    return endCmd(result, split != nullptr);
}

CmdResult* trackCmdObj_C::mergeTrack(const CString* name, const std::vector<CSportTrack*>& tracks)
{
    static CmdResult result;
    beginCmd(result, L"mergeTrack", zqJsonValue_C(jsonObject));
    // There may be no progress window, which is why each use of it is guarded.
    std::unique_ptr<cmdProgress_V> window = m_services.makeProgress();
    if (window)
    {
        CString caption;
        loadLangString(317, caption);
        window->show(caption + L"...");
        window->setText(1, caption);
    }
    MergeProgress_S progress{window.get()};
    CSportTrack* merged = CSportTrack::mergeTracks(tracks, createTrackFromLine, name, mergeStep, &progress);
    // A merge that made no track leaves the undo history alone and sends no notification.
    if (merged)
    {
        notifyTrackChanged();
        clearUndoHistory();
    }
    CmdResult* out = endCmd(result, merged != nullptr);
    if (window)
        window->close();
    return out;
}

// Logs the move and then carries it out according to the kind of object. A place mark is moved
// directly, a way point through moveWayPointWithUndo with the document and the map. For other
// kinds the reset result is returned after logging.
CmdResult* trackCmdObj_C::moveObject(hxlObject_C* object, const zqGeoPoint_C& position, hxlDoc_C* doc,
                                     const std::shared_ptr<UndoHost_V>& map)
{
    static CmdResult result;
    // The result is static and still holds the last call's outcome, so it is cleared before the
    // early returns below can hand it out.
    result.code = 0;
    result.value.clear();
    if (!object)
        return &result;
    zqJsonValue_C args(jsonObject);
    const int kind = object->getTableCode();
    if (kind == HXL_POI)
        args.addMember(L"objectType", jsonNew(L"placemark"));
    else if (kind == HXL_WP)
        args.addMember(L"objectType", jsonNew(L"waypoint"));
    else if (kind == HXL_LINE)
        args.addMember(L"objectType", jsonNew(L"track"));
    args.addMember(L"objectId", jsonNew(static_cast<long long>(object->getId())));
    auto coord = jsonNew(jsonObject);
    coord->addMember(L"lat", jsonNew(position.lat));
    coord->addMember(L"lng", jsonNew(position.lon));
    coord->addMember(L"alt", jsonNew(position.alt));
    args.addMember(L"coord", std::move(coord));
    // Logged before the move, with the target position and not the old one.
    getCmdRegistry()->logCall(L"moveObject", args);

    if (kind == HXL_POI)
    {
        auto* poi = static_cast<hxlPOI_C*>(object);
        const zqIntPoint_C pixel = (map ? *map : *noUndoHost()).geoToPixel(position.lon, position.lat);
        poi->setPixel(pixel.x, pixel.y, true);
        poi->setPosition(position);
    }
    else if (kind == HXL_WP)
        moveWayPointWithUndo(static_cast<hxlWayPoint_C*>(object), position, doc, map);
    else
        return &result;
    return endCmd(result, true);
}

// trackCommands has to outlive the use of its commands, since the handlers reach it through the
// pointer bound here. The other two command objects are reached through their own getInstance.
void RegisterCmdTable(trackCmdObj_C& trackCommands)
{
    toolCmdObj_C::getInstance()->registerCommands();
    trackCommands.registerCommands();
    CProfileCmdObj::getInstance()->registerCommands();
}
