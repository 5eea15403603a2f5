#pragma once
// Every GUI test program draws on an X server of its own.
//
// Sharing one server between test programs that start and end in parallel is not safe: an X
// server without -noreset resets when its last client disconnects, and that reset drops every
// client still in its connection handshake. gtk_init then fails although the display answers a
// moment later. A private server started with -noreset has no other programs to race with.

#include <string>

namespace testenv
{
// Starts Xvfb on a free display number with a fresh cookie in `authFile`, and points DISPLAY
// and XAUTHORITY at it. Returns false (with the reason in `error`) when it cannot be started.
bool startPrivateDisplay(const std::string& authFile, std::string& error);
// Ends the server again; safe to call more than once and without a server.
void stopPrivateDisplay();
} // namespace testenv
