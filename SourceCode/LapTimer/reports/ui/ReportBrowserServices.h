#pragma once
// Installs the lap-report dialogs the session browser opens through browserServices(): the
// drag condition chooser, the ignored-lap choice and the comparison choice. Each fills only an
// entry nothing has filled yet, so tests keep their own; the comparison choice re-analyses
// through the frame of the panel that asks.

void installReportBrowserServices();
