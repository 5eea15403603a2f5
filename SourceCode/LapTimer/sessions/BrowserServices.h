#pragma once
// What the session browser's panels ask of the rest of the program: the main frame's shared
// state and operations (browserFrame_V), and the dialogs and web work of other subsystems
// (BrowserServices_S), which each panel reaches through its frame view. Tests replace both.

#include "LapRecords.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

struct SessList_S;
struct BrowserServices_S;

// The racer and note edits of the record list tell the grid through these (no data).
constexpr unsigned kNotifyDriverEdited = 315;
constexpr unsigned kNotifyNoteEdited = 316;

class CSessionFileDamage;

class browserFrame_V
{
public:
    virtual ~browserFrame_V() = default;
    // Starts a pending batch re-analysis.
    virtual void startSessionBatchCalc() = 0;
    // The batch still holds the session; and whether its id list is empty.
    virtual bool isSessionQueued(int sessId) = 0;
    virtual bool isBatchListEmpty() = 0;
    virtual void reCalculateSession(int sessId, bool batch) = 0;
    // Re-analyses and refreshes the views.
    virtual void reCalculateAndRefresh(int sessId) = 0;
    virtual void rebuildCompareInfos(const SessList_S* session) = 0;
    // Ends the waiting re-analyses (before the comparison candidates are listed).
    virtual void finishSessionBatchCalc() = 0;
    // Writes upload_sana_<id>.db and puts its lap figures into the record; false, writing
    // nothing, for a session whose files are damaged (said to the user).
    virtual bool prepareUploadAnalysis(SessList_S* session) = 0;
    // 1 while the legacy conversion is about to start (the sessions still live in the old
    // documents).
    virtual int dbConvertState() = 0;
    virtual int gridFontLevel() = 0;
    virtual void setGridFontLevel(int level) = 0;
    // Frame message 1124.
    virtual void postRefreshSessionGrid() = 0;
    virtual bool isNetworkAvailable() = 0;
    // With no web client or no service set: says which and returns true.
    virtual bool sayIfNoService() { return false; }
    // The export wizard over these sessions (decimal ids).
    virtual void exportSessions(const std::vector<CString>& sessionIds) = 0;
    // The frame's "News..." command.
    virtual void runNewsCommand() = 0;
    // The status panel's user name or login text.
    virtual void updateUserLabel() = 0;
    // The gate lines of the current session's track, as the frame loaded them last.
    virtual std::vector<CString> currentGateLines() { return {}; }
    // The frame's data folder (the track stores' and gate files' home); empty: the program's.
    virtual CString dataFolder() { return {}; }
    // The damage check the frame's analyses pass, so a file looked at once is not read whole
    // again by the next road; null: the panel keeps one of its own.
    virtual CSessionFileDamage* fileDamage() { return nullptr; }
    // The dialogs and web work the panel may open: the set the program filled at start-up and
    // handed to the frame.
    virtual const BrowserServices_S& services() = 0;
};

// The web user as the upload needs it.
struct BrowserWebUser_S
{
    int uid = 0;
    CString name;
    bool hasToken = false;
};

// Dialogs and web work of other subsystems, each empty until its subsystem installs it (an
// empty one counts as Cancel, or as "nothing to do").
struct BrowserServices_S
{
    // The track selector for a session, on the tracks of the asking panel's frame: true when it
    // ended with OK and changed the track. A forced selector cannot be cancelled: the user picks
    // a track or makes one.
    std::function<bool(browserFrame_V& frame, int sessId, bool forced)> selectTrack;
    // The mark-name dialog for a race type: true with a name on OK.
    std::function<bool(int raceType, CString& name)> askMarkName;
    // The drag-condition chooser, preset with `conditions`: true and the chosen ones on OK.
    std::function<bool(std::vector<DragCondition_S>& conditions)> chooseDragConditions;
    // The ignored-lap chooser over the lines with their flags: true and the new flags on OK.
    std::function<bool(const std::vector<CString>& lines, std::vector<bool>& flags)> chooseIgnoredLaps;
    // The comparison-session choice for a session, re-analysing through the asking panel's frame.
    std::function<void(browserFrame_V& frame, int sessId)> chooseCompareSessions;

    // The web client: present at all, its user-login switch, the stored user, the login and
    // dashboard dialogs (true on OK), and the upload (the web id above 0 on success).
    std::function<bool()> webClientPresent;
    std::function<bool()> userLoginEnabled;
    std::function<BrowserWebUser_S()> lastUser;
    std::function<bool()> runLoginDialog;
    std::function<void(int screenX, int screenY)> runDashboard;
    std::function<int(const SessList_S& copy, int& answerCode, int& httpStatus)> uploadSession;
};
// The set is a member of the program's services (filled once at start-up by
// installProgramServices); the panels read it through browserFrame_V::services().
