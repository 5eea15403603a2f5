#pragma once
// One application notification as a value: its code, its sender and a copy of what its payload
// said, so it can be kept and handed to another thread after the broadcaster's record is gone.
// The accessors give the payload as its type; each is null (or empty) for any other code and
// when the broadcaster sent no record.
//
// Not decoded: 300 and 301 (pointers into the sport project and the session list, which the
// GUI thread owns; windows read the current user and session from there) and 332 (read by the
// frame core only). 314 carries a copy of the serial logger's record, shared by the copies of the
// notice.

#include "NotifyData.h"
#include "hxlNotifyRegistry.h"

#include <memory>
#include <optional>
#include <variant>

class CDeviceInfo;

// 306: the page (as PageChoice_S), then the comparison and the lap to show.
struct GoToMap_S
{
    int page = 0;
    int comparison = 0;
    int lap = 0;
};

// 321: the point under the pointer, both -1 when it left the chart or trace.
struct ChartCursor_S
{
    int lap = -1;
    int point = -1;
};

// 328: the corners of a trace's visible area, top left then bottom right.
struct MapArea_S
{
    double corners[4] = {0, 0, 0, 0}; // lat, lon, lat, lon
};

// 334: the reference lap chosen on the lap report.
struct ReferenceLap_S
{
    int sessId = 0;
    int lapId = 0;
};

class CNotice
{
public:
    CNotice() = default;
    // Reads `data` as the record `code` carries; nothing of it is kept by reference.
    static CNotice decode(int senderId, unsigned code, const void* data);

    unsigned code() const { return m_nCode; }
    int sender() const { return m_nSender; }

    const TreeSelection_S* treeSelection() const;   // 305
    const GoToMap_S* goToMap() const;               // 306
    const PageChoice_S* pageChoice() const;         // 307
    const DeviceStateInfo_S* deviceState() const;   // 308
    const CDeviceInfo* deviceInfo() const;          // 314
    std::optional<int> sessionPageToggle() const;   // 309: the page button to press
    std::optional<int> importedRaceType() const;    // 310
    const TrackRotation_S* trackRotation() const;   // 319
    const ChartCursor_S* chartCursor() const;       // 321
    const MapArea_S* mapArea() const;               // 328
    const TracePosition_S* tracePosition() const;   // 329
    const RoadbookNotify_S* roadbook() const;       // 324
    const ReferenceLap_S* referenceLap() const;     // 334

private:
    template <class T> const T* held(unsigned code) const
    {
        return m_nCode == code ? std::get_if<T>(&m_payload) : nullptr;
    }

    unsigned m_nCode = 0;
    int m_nSender = 0;
    std::variant<std::monostate, int, TreeSelection_S, GoToMap_S, PageChoice_S, DeviceStateInfo_S,
                 TrackRotation_S, ChartCursor_S, MapArea_S, TracePosition_S, ReferenceLap_S,
                 RoadbookNotify_S, std::shared_ptr<const CDeviceInfo>>
        m_payload;
};
