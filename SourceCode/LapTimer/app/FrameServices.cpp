#include "FrameServices.h"

#include "DesktopOpen.h"
#include "DeviceResult.h"
#include "GuiServices.h"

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
