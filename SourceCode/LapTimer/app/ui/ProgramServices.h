#pragma once
// What the windows and the core reach the program through (the image codec, the exports, the
// web service and its windows, the frame's dialogs, the serial logger, the track dialogs):
// installed once at start-up, before the frame is made, and handed to each window and frame as
// it is made. The user-path tests install the same set, so that they drive the program as it
// runs.

#include <string>
#include <vector>

// Fills every service below and then checks them (checkProgramServices): a debug build stops at
// a missing one, so an empty slot shows at start-up instead of as a silent no-op at its first use.
void installProgramServices();

// The names of the services the program needs that are empty ("frameServices().loggerLink", ...),
// each also written to the debug log; empty when all are there.
std::vector<std::string> checkProgramServices();
