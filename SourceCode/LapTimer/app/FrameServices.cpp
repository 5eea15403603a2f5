#include "FrameServices.h"

#include "DesktopOpen.h"

FrameServices_S defaultFrameServices()
{
    FrameServices_S services;
    services.writeSessionKml = writeSessionKmlForViewer;
    services.clock = [] { return std::time(nullptr); };
    return services;
}

FrameServices_S& frameServices()
{
    static FrameServices_S services = defaultFrameServices();
    return services;
}
