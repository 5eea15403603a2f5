/*
 * Shares one process-wide web client pointer, null until set, without owning it.
 */
#include "StartupWebClient.h"

#include <atomic>

namespace
{
std::atomic<startupWebClient_V*> g_pClient{nullptr};
}

void setStartupWebClient(startupWebClient_V* client)
{
    g_pClient = client;
}

startupWebClient_V* getStartupWebClient()
{
    return g_pClient;
}
