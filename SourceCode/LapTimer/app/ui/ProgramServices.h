#pragma once
// What the windows and the core reach the program through (the image codec, the exports, the
// web service and its windows, the frame's dialogs, the serial logger, the track dialogs):
// installed once at start-up, before the frame is made, and handed to each window and frame as
// it is made. The user-path tests install the same set, so that they drive the program as it
// runs.

#include <ostream>
#include <string>
#include <vector>

// Fills every service below and then checks them: returns checkProgramServices(), the names of
// the required services still empty, so that start-up refuses to go on without one
// (sayMissingServices) instead of an empty slot showing as a silent no-op at its first use.
std::vector<std::string> installProgramServices();

// The names of the services the program needs that are empty ("frameServices().loggerLink", ...),
// each also written to the debug log; empty when all are there.
std::vector<std::string> checkProgramServices();

// Start-up's answer to a check: true when nothing is missing, else false with a line naming the
// missing services written to `err`.
bool sayMissingServices(const std::vector<std::string>& missing, std::ostream& err);
