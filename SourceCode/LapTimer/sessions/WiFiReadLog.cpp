#include "WiFiReadLog.h"

#include "ShellHelpers.h"

bool prepareWiFiReadLog(ImportContext& context, int deviceType, int raceType,
                        const std::vector<CString>* files, const std::vector<CString>* drivers,
                        const std::vector<CString>* descs)
{
    if (!isType5200RR(deviceType) || !files || !drivers || !descs)
        return false;
    // Entry i of each list belongs to one log; the import reads them in step.
    if (files->empty() || drivers->size() != files->size() || descs->size() != files->size())
        return false;
    context.readDeviceType = deviceType;
    context.lastRaceType = raceType;
    context.readLogFiles = *files;
    context.readDrivers = *drivers;
    context.readDescs = *descs;
    context.readDeviceRoot.Empty();
    return true;
}
