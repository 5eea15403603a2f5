#pragma once
// The program's event bus: subscribers get every code broadcast by anyone else, at once, on
// the broadcasting thread. Codes of the application registry are listed below.

#include <memory>

enum NotifyCode_E : unsigned
{
    NOTIFY_USER_CHANGED = 300,
    NOTIFY_SESSION_SELECTED = 301,
    NOTIFY_LANGUAGE_CHANGED = 302,
    NOTIFY_MAP_ENGINE_CHANGED = 304,
    NOTIFY_TREE_NODE_SELECTED = 305,
    NOTIFY_GOTO_MAP = 306,
    NOTIFY_SHOW_PAGE = 307,
    NOTIFY_DEVICE_STATE = 308,
    NOTIFY_SESSION_PAGE_TOGGLE = 309,
    NOTIFY_SESSIONS_IMPORTED = 310,
    NOTIFY_CHART_POINT_PICKED = 311,
    NOTIFY_LAP_VALIDITY_CHANGED = 312,
    NOTIFY_SESSIONS_REMOVED = 313,
    NOTIFY_DEVICE_DATA_CHANGED = 314,
    NOTIFY_SESSION_NOTE_EDITED = 315,
    NOTIFY_OPTIONS_APPLIED = 317,
    NOTIFY_GFORCE_TRAIL_CHANGED = 318,
    NOTIFY_TRACK_ROTATION_CHANGED = 319,
    NOTIFY_SESSION_MARK_CHANGED = 320,
    NOTIFY_CHART_CURSOR = 321,
    NOTIFY_SESSION_LIST_CHANGED = 322,
    NOTIFY_SESSION_REANALYSED = 323,
    NOTIFY_ROADBOOK_CHANGED = 324,
    NOTIFY_OFFICIAL_DATA_CHANGED = 325,
    NOTIFY_SHOW_IGNORED_LAPS = 326,
    NOTIFY_USER_TRACKS_CHANGED = 327,
    NOTIFY_MAP_AREA_CHANGED = 328,
    NOTIFY_MAP_POINTER_MOVED = 329,
    NOTIFY_ROTATION_BUTTON = 330,
    NOTIFY_COMPARE_SESSIONS_CHOSEN = 331,
    NOTIFY_BEACONS_MOVED = 332,
    NOTIFY_LANES_CHANGED = 333,
    NOTIFY_REFERENCE_LAP_SET = 334,
    NOTIFY_XAXIS_BASE_CHANGED = 335,
};

// Code of the project-tool registry: the open project is about to close.
constexpr unsigned NOTIFY_TOOL_PROJECT_CLOSING = 1;

using NotifyCallback = int (*)(int senderId, unsigned code, void* data, void* userData);

class hxlNotifyRegistry_C
{
public:
    hxlNotifyRegistry_C() = default;
    hxlNotifyRegistry_C(const hxlNotifyRegistry_C&) = delete;
    hxlNotifyRegistry_C& operator=(const hxlNotifyRegistry_C&) = delete;

    // Returns the subscriber's id (never 0 or negative). A free node is reused with its id and
    // place, but not while a callback of its former subscriber is still running.
    int subscribe(NotifyCallback callback, void* userData);
    // Once this returns, the subscriber's callback is not called again, and no call of it is
    // still running on another thread -- except a call this thread itself is inside (a callback
    // that leaves during its own call), and a call whose thread is in turn waiting here for
    // this thread (two callbacks unsubscribing each other); waiting then would never end.
    void unsubscribe(int id);
    // Calls every subscriber whose id is not senderId, newest node first. Callbacks run with no
    // lock held, so they may broadcast, subscribe and unsubscribe.
    void broadcast(int senderId, unsigned code, void* data);

private:
    struct Node_S
    {
        int id = 0;
        unsigned generation = 0;  // bumped for each subscriber the node takes
        void* userData = nullptr;
        NotifyCallback callback = nullptr;
        std::unique_ptr<Node_S> next;
    };

    // Nodes live as long as the registry, so a walk stays valid while subscribers come and go.
    // Every field is guarded by one lock shared by all registries (a callback of one registry
    // may leave another), which broadcast releases around each call.
    std::unique_ptr<Node_S> m_pHead;
};

hxlNotifyRegistry_C& getAppNotifyRegistry();
hxlNotifyRegistry_C& getToolNotifyRegistry();
