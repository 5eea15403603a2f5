#pragma once
// Installs the account windows into the frame's web client and the session browser: the login
// dialog and the user panel.

class CWebServiceImpl;

void installAccountWindows(CWebServiceImpl& service);
