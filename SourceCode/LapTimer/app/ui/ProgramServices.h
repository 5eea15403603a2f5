#pragma once
// What the windows and the core reach the program through (the image codec, the exports, the
// web service and its windows, the frame's dialogs, the serial logger, the track dialogs):
// installed once at start-up, before the frame is made. The user-path tests install the same
// set, so that they drive the program as it runs.

void installProgramServices();
