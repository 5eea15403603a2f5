#include "DlgSelTrackmap.h"

#include "RegistrySetting.h"
#include "TrackDialogText.h"
#include "TrackMapDb.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>
#include <system_error>

namespace
{
constexpr int kRowHeight = 90;

// The picture as the chooser keeps it (larger side 300) and as its cell shows it.
struct RowPicture_S
{
    wxBitmap picture;
    wxBitmap thumbnail;
};

RowPicture_S loadPicture(const CString& path)
{
    std::error_code ec;
    if (path.IsEmpty() ||
        !std::filesystem::is_regular_file(std::filesystem::path(std::wstring(path.GetString())), ec))
        return {};
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    {
        wxLogNull quiet; // a broken picture only leaves its cell empty
        if (!image.LoadFile(wxString(path.GetString()), wxBITMAP_TYPE_PNG) || !image.IsOk())
            return {};
    }
    const PictureSize_S size = scaledPictureSize(image.GetWidth(), image.GetHeight());
    if (size.width <= 0 || size.height <= 0)
        return {};
    const wxImage scaled = image.Scale(size.width, size.height, wxIMAGE_QUALITY_BOX_AVERAGE);
    // Scaled once here, so painting a cell draws a ready bitmap.
    const PictureSize_S fit = scaledPictureSize(size.width, size.height, kRowHeight - 4);
    return {wxBitmap(scaled), wxBitmap(scaled.Scale(fit.width, fit.height, wxIMAGE_QUALITY_BOX_AVERAGE))};
}

// Draws the row's picture centred in the cell, or nothing.
class CPictureRenderer : public wxGridCellRenderer
{
public:
    explicit CPictureRenderer(const std::vector<wxBitmap>& thumbnails) : m_thumbnails(thumbnails) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        if (row < 0 || row >= static_cast<int>(m_thumbnails.size()) || !m_thumbnails[row].IsOk())
            return;
        const wxBitmap& shown = m_thumbnails[row];
        wxDCClipper clip(dc, rect);
        dc.DrawBitmap(shown, rect.x + (rect.width - shown.GetWidth()) / 2,
                      rect.y + (rect.height - shown.GetHeight()) / 2, true);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override
    {
        return wxSize(kRowHeight, kRowHeight);
    }
    wxGridCellRenderer* Clone() const override { return new CPictureRenderer(m_thumbnails); }

private:
    const std::vector<wxBitmap>& m_thumbnails;
};
} // namespace

CDlgSelTrackmap::CDlgSelTrackmap(const std::vector<TrackMap_S>& rows, const CString& dataFolder,
                                 wxWindow* parent)
    : wxDialog(parent, wxID_ANY, trackDialogText(637), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_rows(rows)
{
    auto* hint = new wxStaticText(this, IDC_HINT, trackDialogText(956));
    m_pGrid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(560, 480));
    auto* reset = new wxButton(this, IDC_RESET, trackDialogText(954));
    auto* save = new wxButton(this, IDC_SAVE, trackDialogText(901));
    auto* cancel = new wxButton(this, wxID_CANCEL, trackDialogText(91));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(reset);
    buttons->AddStretchSpacer();
    buttons->Add(save, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(hint, 0, wxALL, 10);
    top->Add(m_pGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);

    fillGrid(dataFolder);
    SetSizerAndFit(top);
    reset->Bind(wxEVT_BUTTON, &CDlgSelTrackmap::onReset, this);
    save->Bind(wxEVT_BUTTON, &CDlgSelTrackmap::onSave, this);
    Bind(wxEVT_CHAR_HOOK, &CDlgSelTrackmap::onCharHook, this);
    m_pGrid->SetFocus();
}

void CDlgSelTrackmap::fillGrid(const CString& dataFolder)
{
    wxBusyCursor wait;
    m_pGrid->SetDefaultCellFont(wxFont(wxFontInfo(13).FaceName("Times New Roman")));
    m_pGrid->CreateGrid(static_cast<int>(m_rows.size()), 3, wxGrid::wxGridSelectRows);
    m_pGrid->HideRowLabels();
    m_pGrid->EnableEditing(false);
    m_pGrid->DisableDragRowSize();
    m_pGrid->SetColLabelValue(0, wxString());
    m_pGrid->SetColLabelValue(1, "ID");
    m_pGrid->SetColLabelValue(2, trackDialogText(955));
    m_pGrid->SetColSize(0, kRowHeight);
    m_pGrid->SetColMinimalWidth(0, kRowHeight);
    m_pGrid->DisableColResize(0);
    m_pGrid->SetColMinimalWidth(1, 120);
    m_pGrid->SetColSize(1, 150);
    m_pGrid->SetColSize(2, 280);

    CTrackMapDb& catalogue = CTrackMapDb::getInstance();
    const uint16_t language = CRegistrySetting::g_GetDisplayLanguage();
    m_pictures.assign(m_rows.size(), wxBitmap());
    m_thumbnails.assign(m_rows.size(), wxBitmap());
    auto* pictureColumn = new wxGridCellAttr;
    pictureColumn->SetRenderer(new CPictureRenderer(m_thumbnails));
    m_pGrid->SetColAttr(0, pictureColumn);
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        const int row = static_cast<int>(i);
        const TrackMap_S& track = m_rows[i];
        m_pGrid->SetRowSize(row, kRowHeight);
        RowPicture_S picture = loadPicture(cataloguePngPath(dataFolder, track.sName, track.mapId));
        m_pictures[i] = picture.picture;
        m_thumbnails[i] = picture.thumbnail;
        m_pGrid->SetCellValue(row, 1,
                              wxString::Format("[%d] %s", track.mapId, wxString(track.sName.GetString())));
        m_pGrid->SetCellValue(row, 2,
                              wxString(catalogue.getTrackDisplayName(track.mapId, language).GetString()));
    }
    if (!m_rows.empty())
        m_pGrid->SetGridCursor(0, 0);
    m_pGrid->ForceRefresh();
}

PictureSize_S CDlgSelTrackmap::pictureSize(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_pictures.size()) || !m_pictures[row].IsOk())
        return {};
    return {m_pictures[row].GetWidth(), m_pictures[row].GetHeight()};
}

void CDlgSelTrackmap::saveFocused()
{
    const int row = m_pGrid->GetGridCursorRow();
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    m_nChosenMapId = m_rows[row].mapId;
    EndModal(wxID_OK);
}

void CDlgSelTrackmap::onReset(wxCommandEvent&)
{
    m_nChosenMapId = 0;
    EndModal(wxID_OK);
}

void CDlgSelTrackmap::onSave(wxCommandEvent&)
{
    saveFocused();
}

void CDlgSelTrackmap::onCharHook(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        saveFocused();
        return;
    case WXK_ESCAPE:
        EndModal(wxID_CANCEL);
        return;
    default:
        event.Skip();
    }
}
