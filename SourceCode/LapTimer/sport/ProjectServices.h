#pragma once
// What the project commands (prjCmdObj_C) need from the parts of the program above the sport
// layer. The application fills one among its services and hands it to the frame, which makes the
// commands with it; a test fills its own.

#include <functional>

class projectExport_V;

struct ProjectServices_S
{
    // The map page's and the photos' exports; null: the commands that need them report failure.
    projectExport_V* exporter = nullptr;
    // The application's shut-down steps, answering their exit code; empty: nothing shuts, code 0.
    std::function<int()> shutdown;
};
