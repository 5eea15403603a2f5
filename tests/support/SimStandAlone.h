#pragma once
// What the stand-alone simulated loggers (tests/tools) do once they serve, for pointing the
// running program at them.

#include <string>

namespace testenv
{
// Tells where the simulator serves (on standard output, and in whereFile when one is named),
// then returns 0 once it is stopped: Ctrl-C, SIGTERM, or with untilEof the end of its input.
int serveUntilStopped(const std::string& where, const std::string& whereFile, bool untilEof);
} // namespace testenv
