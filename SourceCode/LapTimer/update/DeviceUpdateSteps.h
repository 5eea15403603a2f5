#pragma once
// The device side of the update check: finds the lap timer or logger among the mounted drives,
// reads what firmware and track maps it carries, asks the web service for the newest, and per
// series asks the user and hands over to the downloads. Runs on the check's worker.

#include "DevTrackMapFlow.h"
#include "FirmwareDownload.h"
#include "UpdateCheck.h"

#include "WebApiClient.h"

#include <string>
#include <vector>

// The maker's download page for the HB-7500RR in the display language (1028, 1041, else general).
std::wstring loggerDownloadPage(const std::wstring& site, int displayLanguage);

// One product query (<service>/API/queryProdUpdate.php, 5 s at most); true when the whole answer
// parsed without an error. Members are read from the top level.
bool queryProductUpdate(const std::wstring& service, const std::vector<std::pair<std::wstring, std::wstring>>& fields,
                        ApiAnswer_S& answer);

class CDeviceUpdateSteps : public deviceUpdateSteps_V
{
public:
    explicit CDeviceUpdateSteps(DeviceUpdateEnv_S env) : m_env(std::move(env)) {}

    void scanDeviceVersions(UpdateCheckContext& ctx) override;
    void doDevTrackMapCheck(UpdateCheckContext& ctx) override;
    void do3100SeriesFwCheck(UpdateCheckContext& ctx) override;
    void do7500RRFwCheck(UpdateCheckContext& ctx) override;
    void do5200FwCheck(UpdateCheckContext& ctx) override;

private:
    void step(UpdateCheckContext& ctx);
    void gatherVersions(UpdateCheckContext& ctx);
    // The frame the three firmware checks share: log, ask 787 when newer, else 789 unseen.
    template <class Action> void runCheck(UpdateCheckContext& ctx, const std::vector<std::wstring>& log, bool newer,
                                          Action action);

    DeviceUpdateEnv_S m_env;
    int m_nPosition = 0;
};
