#pragma once
// The application-wide sport project manager: it opens the sport database (the project
// "SportProjIndex" in <root>/db.v5, locked against other processes by the file "single"), owns
// the users with their tracks, the gates (lap points) and the drag types, and carries the
// shared status text and progress bar that every long task reports into.

#include "StatusWindows.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CSportLapPoint;
class CSportTrack;
class CSportUser;
class hxlImageCodec_V;
class hxlLine_C;
class utList_C;

// One of the status panel's windows as the manager holds it (not owned). The panel sets it and
// lets it go on the GUI thread while workers report into it: every report runs under the slot's
// lock, so once the panel's clearIf has returned no worker is inside the window and none reaches
// it afterwards, and the panel may free it. The pointer itself is read on the GUI thread only.
template <class Window> class CStatusWindowSlot
{
public:
    CStatusWindowSlot() = default;
    CStatusWindowSlot(const CStatusWindowSlot&) = delete;
    CStatusWindowSlot& operator=(const CStatusWindowSlot&) = delete;
    CStatusWindowSlot& operator=(Window* window)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_pWindow = window;
        return *this;
    }
    operator Window*() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_pWindow;
    }
    // Lets the window go unless another panel has taken the slot since.
    void clearIf(const Window* window)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_pWindow == window)
            m_pWindow = nullptr;
    }
    // Runs report(window) under the lock; nothing while no window is set.
    template <class Report> void report(Report report) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_pWindow)
            report(*m_pWindow);
    }

private:
    // Recursive: a window's report may come back to the manager on the same thread.
    mutable std::recursive_mutex m_mutex;
    Window* m_pWindow = nullptr;
};

class CSportProjMgr
{
public:
    enum OpenResult_E
    {
        OPEN_OK = 0,
        OPEN_NO_FOLDER = 3,
        OPEN_LOCKED = 10,
        OPEN_BAD_FOLDER = 12,
        OPEN_NO_DB = 16,
    };

    // One user-defined drag run.
    struct DragType
    {
        int kind = 0; // 0 distance, 1 speed, 2 as entered
        float first = 0;
        float second = 0;
        int unit = 0;     // 0 metric, 1 imperial
        double start = 0; // kind 0 in km, kind 1 in km/h
        double end = 0;
    };

    // The wait for another process's lock: its pace and length. What the wait shows (progress,
    // the quit when it gives up) and the message of a database that does not open go through
    // guiServices().
    struct OpenHooks_S
    {
        int waitMs = 500;
        int maxWaits = 120;
    };

    static CSportProjMgr* getInstance();

    // Hands the program folder and the image codec (null for none) to the project library.
    void initLib(const CString& programFolder, hxlImageCodec_V* imageCodec = nullptr);
    // 0 on success, else one of OpenResult_E.
    int open(const CString& root);
    void setOpenHooks(OpenHooks_S hooks) { m_hooks = std::move(hooks); }
    // The program never closes the manager; a test that opens another root does, which drops
    // the lists (the drag types too), the lock and the open project.
    void close();
    bool isOpen() const;
    static CString resolveDbFolder(const CString& root);
    bool lockDbFolder();
    const CString& getRootFolder() const { return m_strRoot; }

    void loadAll();
    void loadUsers();
    void loadTracks();
    void loadLapPoints();
    void upgradeTracks();

    // Users.
    CSportUser* getActiveUser() const { return m_pActiveUser; }
    void setActiveUser(CSportUser* user);
    int queryUsers(const wchar_t* text, utList_C& list) const;
    const std::vector<CSportUser*>& users() const { return m_users; }
    CSportUser* findUserByDeviceName(const CString& name) const;
    CSportUser* createUser(const CString& name, bool makeActive);
    int removeUser(CSportUser* user);

    // Gates.
    CSportLapPoint* addLapPoint(int lapType, const CString& name, double lat1, double lon1, double lat2,
                                double lon2);
    void removeLapPoint(CSportLapPoint* point);
    const std::vector<CSportLapPoint*>& getLapPoints() const { return m_lapPoints; }
    void invalidateLapAnalyses();
    // Tracks the manager made or loaded; it keeps them alive.
    CSportTrack* adoptTrack(std::unique_ptr<CSportTrack> track);

    // Drag types.
    CSportProjMgr::DragType* findDragType(int kind, double start, double end, int* index);
    bool hasDragType(const DragType& type) const;
    void addDragType(const DragType& type);
    const std::vector<DragType>& getDragTypes() const { return m_dragTypes; }
    // Reads "DragRacingTypeNum" and "DragRacingType_<n>" (each "%d %f %f %d") as the
    // initialisation does; values are normalised by unit.
    static bool parseDragType(const CString& text, DragType& out);

    // Each does nothing while the status bar panel has not set its windows yet; any thread.
    void setProgress(int position, CString text);
    void setStatusText(CString text);
    // The text shown in the status label alone (a finished task saying where its file went).
    void showStatusText(CString text);
    void setProgressPos(int position);
    void showProgressBar();
    void hideProgressBar();

    // Set by the status bar panel while it initialises and cleared when it goes.
    CStatusWindowSlot<statusLabel_V> m_pStatusLabel;
    CStatusWindowSlot<progressBar_V> m_pProgressBar;
    // The option ShowGForceTime as the curve chart reads it.
    int m_nGForceTrailTime = 0;

private:
    CSportProjMgr() = default;
    ~CSportProjMgr();
    void clearLists();
    bool restoreBackup();

    CString m_strRoot;
    int m_nLockFd = -1;
    OpenHooks_S m_hooks;
    CSportUser* m_pActiveUser = nullptr;
    std::vector<CSportUser*> m_users;
    std::vector<CSportLapPoint*> m_lapPoints;
    std::vector<DragType> m_dragTypes;
    // Everything the manager made stays alive until it goes: users and tracks are not deleted
    // while the program runs, and a listed pointer never dangles.
    std::vector<std::unique_ptr<CSportUser>> m_ownedUsers;
    std::vector<std::unique_ptr<CSportTrack>> m_ownedTracks;
    std::vector<std::unique_ptr<CSportLapPoint>> m_ownedLapPoints;
};

// Moves the manager's shared progress bar, when the status panel has set it; callable from any
// thread. Always true, so it also serves as a progress callback.
bool setMainProgressPos(int pos);

// The display time zone every track made later by createTrackFromLine receives.
void setNewTrackTimeZone(int bias, const CString& presetName);
// A "TypeTrack" line of the sport index made from a line of a track database, as its own
// track of the owner; the track maker the track commands hand to the split and the merge.
CSportTrack* createTrackFromLine(hxlLine_C* line, CSportUser* owner, const CString& trackFile, int racingType,
                                 int deviceModel);
