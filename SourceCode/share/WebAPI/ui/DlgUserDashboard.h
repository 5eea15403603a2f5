#pragma once
// The user panel under the status panel's user button: the account picture (or the default one
// for the gender), the name and e-mail address, Close and the log-out icon. It shows what other
// parts stored (the user record, the picture file the account details brought) and always ends
// with Cancel. The log-out runs on a worker.

#include "AccountForms.h"
#include "UserInfoDb.h"
#include "WebTask.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <string>

class CWebApiClient;
class wxStaticBitmap;

class CDlgUserDashboard : public wxDialog
{
public:
    enum
    {
        IDC_CLOSE = 2,
        IDC_LOGOUT = 1663,
        IDC_PICTURE = 1664,
        IDC_EMAIL = 1665,
        IDC_NAME = 1666,
    };

    // The panel's top-right corner goes to (anchorX, anchorY), in screen pixels. The picture is
    // looked for in `pictureFolder`.
    CDlgUserDashboard(wxWindow* parent, CWebApiClient& client, int anchorX, int anchorY,
                      const std::string& pictureFolder);

    const std::string& picturePath() const { return m_strPicture; }
    // What the picture box shows, and the resource number when it is a default picture (else 0).
    const wxBitmap& shownPicture() const { return m_shown; }
    int shownDefaultPicture() const { return m_nDefaultPicture; }
    wxSize pictureBoxSize() const;
    bool busy() const { return m_task.busy(); }

private:
    void showPicture();
    void onLogout();

    CWebApiClient& m_client;
    CWebTask m_task;
    UserInfo_S m_user;
    std::string m_strPicture;
    wxStaticBitmap* m_pPicture = nullptr;
    wxBitmap m_shown;
    int m_nDefaultPicture = 0;
};

// The folder the account pictures are kept in (created when missing).
std::string accountPictureFolder();
