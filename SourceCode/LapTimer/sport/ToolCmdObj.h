#pragma once
// The command object of the tool options: journals the options the user confirmed and applies
// the distance unit, the coordinate format, the separate-track interval and the language.

#include "LangString.h"
#include "cmdObj.h"

#include <cstdint>
#include <functional>

struct ToolOptions_S
{
    int unit = 0;          // 1 imperial, 0 metric
    int latLngFormat = 0;  // 0 degrees, minutes and seconds; 1 decimal degrees
    bool chinaMap = false; // accepted, not used
    uint16_t displayLanguage = 0;
    int separateTrackInterval = 0; // minutes
};

class toolCmdObj_C : public cmdObj_V
{
public:
    static toolCmdObj_C* getInstance();
    void registerCommands() override;

    // A display language other than the stored one is switched to with `switchLanguage`, the
    // string tables' own switch (which the windows follow) unless the caller hands another.
    CmdResult* sendToolOptions(const ToolOptions_S& options,
                               const std::function<void(uint16_t)>& switchLanguage = setLangStringLanguage);
    // The table handler: the options from the journalled arguments.
    static CmdResult* toolOptions(zqJsonValue_C* args);

private:
    toolCmdObj_C() = default;
    static bool s_bRegistered;
};
