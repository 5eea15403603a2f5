/*
 * Starts from a record with everything off and switches on what the type allows, so a type outside
 * 0 to 5 returns the defaults.
 */
#include "DevicePanelRules.h"

DevicePanelControls_S devicePanelControls(int deviceType)
{
    DevicePanelControls_S c;
    if (deviceType == 0)
    {
        c.readLog = c.clearLog = c.reset = c.change = true;
        c.changesVisibility = true;
        c.configGroupShown = true;
    }
    else if (deviceType >= 1 && deviceType <= 5)
    {
        c.rename = c.readLog = c.clearLog = true;
        c.settings = c.settingsShown = deviceType == 3;
        c.changesVisibility = true;
        c.nameGroupShown = true;
    }
    return c;
}
