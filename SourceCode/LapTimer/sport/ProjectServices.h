#pragma once
// What the project and track commands (prjCmdObj_C, trackCmdObj_C) need from the parts of the
// program above the sport layer. The application fills one among its services and hands it to
// the frame, which makes the project commands with it, and makes its track commands with it; a
// test fills its own.

#include "CmdProgress.h"

#include <functional>
#include <memory>

class projectExport_V;

struct ProjectServices_S
{
    // The map page's and the photos' exports; null: the commands that need them report failure.
    projectExport_V* exporter = nullptr;
    // The application's shut-down steps, answering their exit code; empty: nothing shuts, code 0.
    std::function<int()> shutdown;
    // The progress window of a long command (a merge, a KMZ export); empty: the commands work
    // without one.
    CmdProgressFactory progress;

    std::unique_ptr<cmdProgress_V> makeProgress() const { return progress ? progress() : nullptr; }
};
