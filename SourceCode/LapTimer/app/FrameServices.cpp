/*
 * Builds the frame's default services and holds the two process-wide sets, each made on first use.
 * The program's set takes a copy of the frame's set at that moment, so later changes through
 * frameServices() do not reach it.
 */
#include "FrameServices.h"

#include "DesktopOpen.h"
#include "DeviceResult.h"
#include "GuiServices.h"
#include "TrackCommandUi.h"

#include "BrowserServices.h"

FrameServices_S defaultFrameServices()
{
    FrameServices_S services;
    services.writeSessionKml = writeSessionKmlForViewer;
    services.clock = [] { return std::time(nullptr); };
    // A device command that failed (a serial log clear) says why.
    services.showDeviceError = [](int code) {
        CString text;
        if (deviceResultText(code, text))
            guiServices().messageBox(text, kGuiMessageError);
    };
    return services;
}

FrameServices_S& frameServices()
{
    static FrameServices_S services = defaultFrameServices();
    return services;
}

ProgramServices_S& programServicesToFill()
{
    static ProgramServices_S services{frameServices(), trackCommandServices(), browserServices(),
                                      defaultFrameWorkers(), {}};
    return services;
}

// Hands out the object programServicesToFill() fills, read-only, so later fills show here too.
const ProgramServices_S& programServices()
{
    return programServicesToFill();
}
