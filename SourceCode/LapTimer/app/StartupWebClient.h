#pragma once
// What start-up and shut-down ask of the web client: the user-info store and the usage report.
// The web client's install puts it in the program's services (ProgramServices_S::startupWebClient).

class startupWebClient_V
{
public:
    virtual ~startupWebClient_V() = default;
    // Opens the user-info store and begins the client's run afresh (start-up).
    virtual void openUserInfoStore() = 0;
    // Posts the usage report (shut-down).
    virtual void postUsageReport() = 0;
};
