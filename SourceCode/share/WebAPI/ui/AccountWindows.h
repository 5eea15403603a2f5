#pragma once
// Installs the account windows into the frame's web client and the session browser: the login
// dialog, the user panel and the news window.

class CWebServiceImpl;

void installAccountWindows(CWebServiceImpl& service);
