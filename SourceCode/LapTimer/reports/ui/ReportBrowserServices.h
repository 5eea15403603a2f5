#pragma once
// Installs the lap-report dialogs the session browser opens through browserServices(): the
// drag condition chooser, the ignored-lap choice and the comparison choice. The two dialogs
// fill only entries nothing has filled yet, so tests keep their own; the comparison choice
// needs the frame's re-analysis and is installed by the frame that hands it over.

#include "SessList.h"

#include <functional>

// `finishReanalysis` ends the frame's waiting re-analyses before the candidates are listed.
void installReportBrowserServices(
    const std::function<void(const SessList_S& session)>& rebuildCompareInfos = nullptr,
    const std::function<void()>& finishReanalysis = nullptr);
