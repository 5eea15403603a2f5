#pragma once
// Puts the track dialogs where the rest of the program asks for them: the frame's "Manage user
// tracks..." command, the session browser's track selector and mark-name dialog, and the trace
// window's name for a new user track. Each looks the main frame up at use, so the services may
// outlive it.

void installTrackDialogServices();
