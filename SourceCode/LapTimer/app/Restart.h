#pragma once
// The restart hand-over between an ending instance and the one it starts. The ending instance
// takes the restart lock, starts the program anew with "--Restart" and keeps the lock until
// its process is gone; the new instance waits for the lock before it goes on, so the two never
// run their start-up and shut-down at the same time.

#include "Platform/mfc/CString.h"

#include <string>

extern const wchar_t* const kRestartLockName;
extern const wchar_t* const kRestartSwitch;

// "--Restart" anywhere in the command line, also inside another argument.
bool isRestartLaunch(const CString& cmdLine);

// Waits without time-out until no ending instance holds the restart lock.
void waitRestartMutex();
// Forgets this instance's hold on the restart lock without releasing it: the lock goes when
// the process ends, which is what the new instance waits for.
void closeRestartMutex();
// Takes the restart lock and starts the program again with "--Restart"; true when the new
// process was started. When another instance holds the lock already, waits for it and
// returns false.
bool restartApplication();

// The frame's request to restart at shut-down (a conversion pass that needs a fresh start).
// Any thread may set it; shut-down reads it.
void setRestartRequested(bool restart);
bool isRestartRequested();

// The program a restart starts: this program (/proc/self/exe) unless a test names another.
void setRestartProgram(const std::string& path);
