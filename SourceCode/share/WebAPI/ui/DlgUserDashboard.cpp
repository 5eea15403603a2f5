/*
 * Shows the stored record and picture of the last user in a panel hung from its top-right corner,
 * and logs that user out. The constructor reads the record first, since the picture is looked up
 * by its uid, then builds the controls and calls showPicture, which needs the finished picture
 * box. showPicture scales the file into the box or falls back to a default picture. onLogout gives
 * the work to m_task, whose result closes the dialog.
 */
#include "DlgUserDashboard.h"

#include "AccountBitmaps.h"
#include "LangString.h"
#include "WebApiClient.h"

#include "Platform/KnownFolders.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <filesystem>
#include <system_error>

std::string accountPictureFolder()
{
    const std::string folder = plat::localAppDataFolder() + "/Lapmira";
    // With an error code the call does not throw: the path is returned even when the folder could
    // not be created.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

CDlgUserDashboard::CDlgUserDashboard(wxWindow* parent, CWebApiClient& client, int anchorX, int anchorY,
                                     const std::string& pictureFolder)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE),
      m_client(client), m_task(this)
{
    m_client.users().getLastUser(&m_user);
    m_strPicture = findAccountPicture(pictureFolder, m_user.uid);

    const wxSize box = ConvertDialogToPixels(wxSize(130, 100));
    m_pPicture = new wxStaticBitmap(this, IDC_PICTURE, wxNullBitmap, wxDefaultPosition, box);
    // Both limits are pinned to the box, so a bitmap of another size set later cannot change the
    // layout.
    m_pPicture->SetMinSize(box);
    m_pPicture->SetMaxSize(box);
    const wxSize line = ConvertDialogToPixels(wxSize(136, 8));
    auto* name = new wxStaticText(this, IDC_NAME, wxString(m_user.name.GetString()), wxDefaultPosition, line,
                                  wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    auto* email = new wxStaticText(this, IDC_EMAIL, wxString(m_user.email.GetString()), wxDefaultPosition,
                                   line, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    CString closeText;
    loadLangString(601, closeText);
    auto* close = new wxButton(this, IDC_CLOSE, wxString(closeText.GetString()));
    auto* logout = new wxStaticBitmap(this, IDC_LOGOUT, accountBitmap(796));
    logout->SetCursor(wxCursor(wxCURSOR_HAND));
    SetEscapeId(IDC_CLOSE);

    const int gap = ConvertDialogToPixels(wxSize(4, 0)).x;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPicture, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 2 * gap);
    sizer->Add(name, 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP, gap);
    sizer->Add(email, 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP, gap / 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(close, 0, wxALIGN_CENTRE_VERTICAL);
    row->AddStretchSpacer();
    row->Add(logout, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, gap);
    sizer->Add(row, 0, wxEXPAND | wxALL, 2 * gap);
    SetSizerAndFit(sizer);
    // The width is final only after the fit: with anchorX 800 and a panel 300 wide, the left edge
    // goes to 500.
    Move(anchorX - GetSize().x, anchorY);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, IDC_CLOSE);
    // The icon is not a wxButton, so it stays enabled during the log-out; a second click is then
    // refused by the task's start.
    logout->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        e.Skip();
        onLogout();
    });
    showPicture();
}

wxSize CDlgUserDashboard::pictureBoxSize() const
{
    return m_pPicture->GetClientSize();
}

void CDlgUserDashboard::showPicture()
{
    wxImage image;
    if (!m_strPicture.empty())
    {
        wxLogNull quiet; // a picture that does not decode falls back to the default one
        // A missing PNG handler is the sign that the image handlers are not registered yet; JPEG
        // files need theirs too.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        // By the file's own extension: a folder name may hold ".png" too.
        const bool png = std::filesystem::path(m_strPicture).extension() == ".png";
        image.LoadFile(wxString::FromUTF8(m_strPicture), png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG);
    }
    const wxSize box = pictureBoxSize();
    int w = 0;
    int h = 0;
    // w and h are the scaled size for this box. A missing, undecodable or unsuitable picture takes
    // the other branch.
    if (image.IsOk() && accountPictureSize(box.x, box.y, image.GetWidth(), image.GetHeight(), w, h))
    {
        m_nDefaultPicture = 0;
        m_shown = wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_NEAREST));
    }
    else
    {
        // Gender 0 gives picture 872, any other value 873.
        m_nDefaultPicture = m_user.gender == 0 ? 872 : 873;
        m_shown = accountBitmap(m_nDefaultPicture);
    }
    m_pPicture->SetBitmap(m_shown);
}

void CDlgUserDashboard::onLogout()
{
    CWebApiClient* client = &m_client;
    m_task.start<bool>(
        [client] {
            if (client->checkNetwork())
            {
                client->logout();
                return true;
            }
            // Unreachable: logged out here only, so the status panel offers the login again.
            client->loginState = 0;
            UserInfo_S user;
            // The record is read from the store again, so the worker leaves the dialog's m_user
            // alone, and goes back with just its token emptied.
            client->users().getLastUser(&user);
            user.token.Empty();
            client->users().saveUser(user);
            return false;
        },
        [this](const bool&) { EndModal(wxID_CANCEL); });
}
