#pragma once
// Which serial ports a logger conversation of this process holds: a device operation and the
// device watcher's probe must not talk to the same port at once.

// Takes the port; waits up to waitMs (real time) while another holds it. false when it stayed
// taken.
bool claimGpsPort(int port, int waitMs);
void releaseGpsPort(int port);
bool gpsPortClaimed(int port);
