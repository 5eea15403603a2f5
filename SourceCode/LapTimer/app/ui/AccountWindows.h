#pragma once
// Installs the account windows into the frame's web client and the session browser: the login
// dialog, the user panel, the news window, the session synchronisation and the developer options.

class CWebServiceImpl;
struct BrowserServices_S;

void installAccountWindows(CWebServiceImpl& service, BrowserServices_S& browser);
