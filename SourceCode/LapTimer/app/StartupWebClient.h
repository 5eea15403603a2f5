#pragma once
// What start-up and shut-down ask of the web client: the user-info store and the usage report.
// Nothing is installed until the web client arrives; the program then runs without both.

class startupWebClient_V
{
public:
    virtual ~startupWebClient_V() = default;
    // Opens the user-info store and begins the client's run afresh (start-up).
    virtual void openUserInfoStore() = 0;
    // Posts the usage report (shut-down).
    virtual void postUsageReport() = 0;
};

// Not owned; null until installed.
void setStartupWebClient(startupWebClient_V* client);
startupWebClient_V* getStartupWebClient();
