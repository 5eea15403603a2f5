/*
 * Turns a broadcast's untyped record into a typed value that owns its data. The notification code
 * alone decides how decode casts the pointer, and later which accessor may return the payload.
 * Each accessor goes through held, which checks the code before the variant's type, so asking for
 * the wrong kind gives null or an empty optional.
 */
#include "Notice.h"

#include "DeviceInfo.h"
#include "hxlNotifyRegistry.h"

#include <cstdint>

CNotice CNotice::decode(int senderId, unsigned code, const void* data)
{
    CNotice n;
    n.m_nCode = code;
    n.m_nSender = senderId;
    // Without a record the payload stays monostate, so the accessors return null while code and
    // sender remain readable.
    if (!data)
        return n;
    // The array payloads are int32_t and double as their broadcasters write them.
    const auto* ints = static_cast<const int32_t*>(data);
    switch (code)
    {
    case NOTIFY_TREE_NODE_SELECTED:
        n.m_payload = *static_cast<const TreeSelection_S*>(data);
        break;
    case NOTIFY_GOTO_MAP:
        // Reads three consecutive integers, so the sender's array must have at least that many.
        n.m_payload = GoToMap_S{ints[0], ints[1], ints[2]};
        break;
    case NOTIFY_SHOW_PAGE:
        n.m_payload = *static_cast<const PageChoice_S*>(data);
        break;
    case NOTIFY_DEVICE_STATE:
        n.m_payload = *static_cast<const DeviceStateInfo_S*>(data);
        break;
    case NOTIFY_DEVICE_DATA_CHANGED:
        // The device record is copied to the heap once; copies of the notice share that constant
        // object instead of copying it again.
        n.m_payload = std::make_shared<const CDeviceInfo>(*static_cast<const CDeviceInfo*>(data));
        break;
    case NOTIFY_SESSION_PAGE_TOGGLE:
    case NOTIFY_SESSIONS_IMPORTED:
        // Both codes store a plain int, so the variant's type cannot tell them apart; the code
        // check in held does.
        n.m_payload = *static_cast<const int*>(data);
        break;
    case NOTIFY_TRACK_ROTATION_CHANGED:
        n.m_payload = *static_cast<const TrackRotation_S*>(data);
        break;
    case NOTIFY_CHART_CURSOR:
        n.m_payload = ChartCursor_S{ints[0], ints[1]};
        break;
    case NOTIFY_MAP_AREA_CHANGED: {
        const auto* v = static_cast<const double*>(data);
        n.m_payload = MapArea_S{{v[0], v[1], v[2], v[3]}};
        break;
    }
    case NOTIFY_MAP_POINTER_MOVED: {
        // The trace broadcasts its centre as two doubles, laid out as the record.
        const auto* v = static_cast<const double*>(data);
        n.m_payload = TracePosition_S{v[0], v[1]};
        break;
    }
    case NOTIFY_REFERENCE_LAP_SET:
        n.m_payload = ReferenceLap_S{ints[0], ints[1]};
        break;
    case NOTIFY_ROADBOOK_CHANGED:
        n.m_payload = *static_cast<const RoadbookNotify_S*>(data);
        break;
    // Other codes keep only code and sender, and their data is not read.
    default:
        break;
    }
    return n;
}

const TreeSelection_S* CNotice::treeSelection() const
{
    // The pointer leads into this notice and is valid only as long as the notice is.
    return held<TreeSelection_S>(NOTIFY_TREE_NODE_SELECTED);
}

const GoToMap_S* CNotice::goToMap() const
{
    return held<GoToMap_S>(NOTIFY_GOTO_MAP);
}

const PageChoice_S* CNotice::pageChoice() const
{
    return held<PageChoice_S>(NOTIFY_SHOW_PAGE);
}

const DeviceStateInfo_S* CNotice::deviceState() const
{
    return held<DeviceStateInfo_S>(NOTIFY_DEVICE_STATE);
}

const CDeviceInfo* CNotice::deviceInfo() const
{
    // The local variable hides the member template of the same name, hence this->. The device
    // record itself lives as long as some copy of the notice holds it.
    const auto* held = this->held<std::shared_ptr<const CDeviceInfo>>(NOTIFY_DEVICE_DATA_CHANGED);
    return held ? held->get() : nullptr;
}

std::optional<int> CNotice::sessionPageToggle() const
{
    const int* v = held<int>(NOTIFY_SESSION_PAGE_TOGGLE);
    return v ? std::optional<int>(*v) : std::nullopt;
}

std::optional<int> CNotice::importedRaceType() const
{
    const int* v = held<int>(NOTIFY_SESSIONS_IMPORTED);
    return v ? std::optional<int>(*v) : std::nullopt;
}

const TrackRotation_S* CNotice::trackRotation() const
{
    return held<TrackRotation_S>(NOTIFY_TRACK_ROTATION_CHANGED);
}

const ChartCursor_S* CNotice::chartCursor() const
{
    return held<ChartCursor_S>(NOTIFY_CHART_CURSOR);
}

const MapArea_S* CNotice::mapArea() const
{
    return held<MapArea_S>(NOTIFY_MAP_AREA_CHANGED);
}

const TracePosition_S* CNotice::tracePosition() const
{
    return held<TracePosition_S>(NOTIFY_MAP_POINTER_MOVED);
}

const RoadbookNotify_S* CNotice::roadbook() const
{
    return held<RoadbookNotify_S>(NOTIFY_ROADBOOK_CHANGED);
}

const ReferenceLap_S* CNotice::referenceLap() const
{
    return held<ReferenceLap_S>(NOTIFY_REFERENCE_LAP_SET);
}
