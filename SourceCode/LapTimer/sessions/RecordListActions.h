#pragma once
// The record list's session commands without the panel: removing the selected sessions and
// uploading them to the web service. Messages go through the caller's message box; the upload's
// web requests (the network probe and each upload) run through the caller's runner (the panel
// runs them on a worker behind the progress window), so the window keeps serving events.

#include "BrowserServices.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class CSessListDb;

struct RecordListUi_S
{
    // Shows a message (caption "Lapmira") and returns the answer (FrameAnswer_E values).
    std::function<int(const CString& text, unsigned style)> messageBox;
    // Runs a piece of work that makes requests (on a worker, while the window serves events);
    // false when the user stopped it. Empty: runs it here.
    std::function<bool(const std::function<void()>& work)> runBlocking;
    // The status panel's user label follows a login.
    std::function<void()> updateUserLabel;
    // At least one upload succeeded (before the success message).
    std::function<void()> sessionsChanged;
};

// Each id above 0, under the list's removal record: a roadbook session's roadbook rows first,
// then the row and its files. Returns how many rows were deleted (none when the record could not
// be written).
int removeSessions(CSessListDb& store, const std::vector<int>& ids);
// One recorded session's removal, whatever of it was done already; its record dropped. False when
// its row could not be deleted.
bool finishRemoval(CSessListDb& store, int id);

// The stored user's uid when there is a logged-in web user, else 0.
int currentWebUid(const BrowserServices_S& services);
// True when every id above 0 names an eligible session (an empty list too).
bool allSessionsUploadable(CSessListDb& store, const std::vector<int>& ids, int userUid);

// The upload command. True when at least one session went up (the caller then broadcasts 322).
bool uploadSessions(CSessListDb& store, browserFrame_V& frame, const BrowserServices_S& services,
                    const std::vector<int>& ids, const RecordListUi_S& ui);
// <workspace>/sessions/upload_sana_<id>.db
CString uploadAnalysisPath(int sessId);
