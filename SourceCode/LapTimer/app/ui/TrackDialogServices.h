#pragma once
// Puts the track dialogs where the rest of the program asks for them: the frame's "Manage user
// tracks...", "Set reference coordinate...", "Export track to device" and web user-track
// commands, the session browser's track selector and mark-name dialog, and the trace window's
// name for a new user track. The frame's commands hand their frame to the services they call,
// so the services may outlive any frame.

#include "Beacon.h"
#include "Platform/mfc/CString.h"

#include <vector>

class frameDialogHost_V;
struct ProgramServices_S;

// Fills the track dialogs' slots of `program` and sets the trace window's track namer.
void installTrackDialogServices(ProgramServices_S& program);

// The attached lap timer's next BCN<n>.BIN from these gates, or from the frame's current track's
// gates when none are given; the written name, "" when nothing was written (the user is told why).
CString exportGatesToAttachedDevice(frameDialogHost_V& frame, bool showMessage, std::vector<Beacon_S> gates);
