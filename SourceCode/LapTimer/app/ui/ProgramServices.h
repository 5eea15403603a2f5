#pragma once
// What the windows and the core reach the program through (the image codec, the exports, the
// web service and its windows, the frame's dialogs, the serial logger, the track dialogs):
// installed once at start-up, before the frame is made, into the set the application owns, which
// is handed to its frame and from there to what the frame makes. The user-path tests install
// their own set the same way, so that they drive the program as it runs.

#include <ostream>
#include <string>
#include <vector>

struct ProgramServices_S;

// Fills every service of `program` (and the process-wide interfaces below it) and then checks
// them: returns checkProgramServices(program), the names of the required services still empty,
// so that start-up refuses to go on without one (sayMissingServices) instead of an empty slot
// showing as a silent no-op at its first use. The services installed may keep a reference to
// `program`, which must outlive them.
std::vector<std::string> installProgramServices(ProgramServices_S& program);

// The names of the services the program needs that are empty in `program` ("frame.loggerLink",
// ...), each also written to the debug log; empty when all are there.
std::vector<std::string> checkProgramServices(const ProgramServices_S& program);

// Start-up's answer to a check: true when nothing is missing, else false with a line naming the
// missing services written to `err`.
bool sayMissingServices(const std::vector<std::string>& missing, std::ostream& err);
