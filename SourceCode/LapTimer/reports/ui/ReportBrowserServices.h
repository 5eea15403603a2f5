#pragma once
// Installs the lap-report dialogs the session browser opens into `services` (the program's set
// at start-up): the drag condition chooser, the ignored-lap choice and the comparison choice.
// Each fills only an entry nothing has filled yet, so tests keep their own; the comparison choice
// re-analyses through the frame of the panel that asks.

struct BrowserServices_S;

void installReportBrowserServices(BrowserServices_S& services);
