/*
 * Shows catalogue tracks in a grid with a picture, an id and a name, and hands back the picked id.
 * The constructor builds the window and fillGrid loads the pictures, decoding them as plain images
 * on several threads before turning them into bitmaps on the calling thread. One row index links
 * m_rows, m_pictures, m_thumbnails and the grid rows, so the four must keep the same order and
 * length. Mouse movement over the cells shows or hides a popup with the larger picture. The chosen
 * id is stored before EndModal, which also hides that popup.
 */
#include "DlgSelTrackmap.h"

#include "HeadingWidth.h"

#include "GuiServices.h"
#include "RegistrySetting.h"
#include "TrackDialogText.h"
#include "TrackMapDb.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace
{
// Also the width of the picture column; thumbnails are fitted to 4 pixels less, 86.
constexpr int kRowHeight = 90;

// The picture as the chooser keeps it (larger side 300) and as its cell shows it.
struct RowPicture_S
{
    wxImage picture;
    wxImage thumbnail;
};

// Touches no window or bitmap, so it may run on any thread.
RowPicture_S decodePicture(const std::wstring& path)
{
    // With an error_code the check answers false for a path it can't query instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(path), ec))
        return {};
    wxImage image;
    {
        wxLogNull quiet; // a broken picture only leaves its cell empty
        if (!image.LoadFile(wxString(path), wxBITMAP_TYPE_PNG) || !image.IsOk())
            return {};
    }
    // A 600 by 400 file becomes 300 by 200 here, and its thumbnail is then 86 wide and about 57
    // high.
    const PictureSize_S size = scaledPictureSize(image.GetWidth(), image.GetHeight());
    if (size.width <= 0 || size.height <= 0)
        return {};
    wxImage scaled = image.Scale(size.width, size.height, wxIMAGE_QUALITY_BOX_AVERAGE);
    // Scaled once here, so painting a cell draws a ready bitmap.
    const PictureSize_S fit = scaledPictureSize(size.width, size.height, kRowHeight - 4);
    wxImage thumbnail = scaled.Scale(fit.width, fit.height, wxIMAGE_QUALITY_BOX_AVERAGE);
    return {std::move(scaled), std::move(thumbnail)};
}

// Decoding dominates opening the chooser, so the pictures are decoded on a few threads; each
// image stays with one thread until all have joined.
std::vector<RowPicture_S> decodePictures(const std::vector<std::wstring>& paths)
{
    // The handler list is global to wxImage, so the PNG handler is added before other threads
    // start reading the list.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    std::vector<RowPicture_S> pictures(paths.size());
    std::atomic<size_t> next{0};
    // The atomic counter gives each index to one thread, and the vector already has its full size,
    // so the threads write to separate elements without a lock.
    const auto work = [&] {
        for (size_t i = next++; i < paths.size(); i = next++)
            pictures[i] = decodePicture(paths[i]);
    };
    // At most three helpers, and one per eight pictures: 20 pictures on 8 cores give min(3, 2) =
    // 2, while 7 pictures give none. hardware_concurrency may return 0, which the clamp raises to
    // 1 before the subtraction.
    const size_t helpers = std::min<size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1,
                                            paths.size() / 8);
    std::vector<std::thread> threads;
    try
    {
        for (size_t t = 0; t < helpers; ++t)
            threads.push_back(guardedThread("decodePictures", work));
    }
    catch (const std::system_error&)
    {
        // Fewer helpers: this thread takes what they would have done.
    }
    work();
    // The join must come before the return: the threads use this function's locals by reference,
    // and destroying a joinable std::thread ends the program.
    for (std::thread& thread : threads)
        thread.join();
    return pictures;
}

// Draws the row's picture centred in the cell, or nothing.
class CPictureRenderer : public wxGridCellRenderer
{
public:
    // Keeps a reference, not a copy, so thumbnails stored after the renderer was installed are
    // drawn, and clones read the same vector. That vector may be refilled but must not go away
    // while cells are being drawn.
    explicit CPictureRenderer(const std::vector<wxBitmap>& thumbnails) : m_thumbnails(thumbnails) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        // The base class paints the background, selection colour included, so a row without a
        // picture still gets a clean cell.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        if (row < 0 || row >= static_cast<int>(m_thumbnails.size()) || !m_thumbnails[row].IsOk())
            return;
        const wxBitmap& shown = m_thumbnails[row];
        wxDCClipper clip(dc, rect);
        // In a 90 by 90 cell an 86 by 57 thumbnail is drawn 2 pixels from the left and 16 from the
        // top.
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

// Shows one picture at its own size; it never takes the focus from the grid.
class CPictureZoom : public wxPopupWindow
{
public:
    explicit CPictureZoom(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_SIMPLE)
    {
        // wxAutoBufferedPaintDC requires this background style; the paint handler therefore clears
        // the whole window itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            if (m_picture.IsOk())
                dc.DrawBitmap(m_picture, 0, 0, true);
        });
    }
    void setPicture(const wxBitmap& picture)
    {
        m_picture = picture;
        // Resizing to the picture here is what lets showZoom read the final size right afterwards.
        SetClientSize(picture.GetWidth(), picture.GetHeight());
        Refresh();
    }

private:
    wxBitmap m_picture;
};
} // namespace

// The dialog keeps a reference to the rows, so the caller's vector must outlive it and stay
// unchanged.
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
    // The hook sees keys before the focused control does; otherwise the grid would take Enter to
    // move its cursor.
    Bind(wxEVT_CHAR_HOOK, &CDlgSelTrackmap::onCharHook, this);
    // The cells are a separate child window of the grid, and mouse events over them arrive there,
    // with positions relative to that window.
    m_pGrid->GetGridWindow()->Bind(wxEVT_MOTION, &CDlgSelTrackmap::onGridMotion, this);
    m_pGrid->GetGridWindow()->Bind(wxEVT_LEAVE_WINDOW, &CDlgSelTrackmap::onGridLeave, this);
    m_pGrid->SetFocus();
}

void CDlgSelTrackmap::fillGrid(const CString& dataFolder)
{
    wxBusyCursor wait;
    m_pGrid->SetDefaultCellFont(wxFont(wxFontInfo(13).FaceName("Times New Roman")));
    // The columns must exist before their labels and widths can be set.
    m_pGrid->CreateGrid(static_cast<int>(m_rows.size()), 3, wxGrid::wxGridSelectRows);
    m_pGrid->HideRowLabels();
    m_pGrid->EnableEditing(false);
    m_pGrid->DisableDragRowSize();
    m_pGrid->SetColLabelValue(0, wxString());
    m_pGrid->SetColLabelValue(1, _("ID"));
    m_pGrid->SetColLabelValue(2, trackDialogText(955));
    m_pGrid->SetColSize(0, kRowHeight);
    m_pGrid->SetColMinimalWidth(0, kRowHeight);
    m_pGrid->DisableColResize(0);
    m_pGrid->SetColMinimalWidth(1, 120);
    setGridColumnWidth(*m_pGrid, 1, 150);
    setGridColumnWidth(*m_pGrid, 2, 280);

    CTrackMapDb& catalogue = CTrackMapDb::getInstance();
    const uint16_t language = CRegistrySetting::g_GetDisplayLanguage();
    m_pictures.assign(m_rows.size(), wxBitmap());
    m_thumbnails.assign(m_rows.size(), wxBitmap());
    auto* pictureColumn = new wxGridCellAttr;
    pictureColumn->SetRenderer(new CPictureRenderer(m_thumbnails));
    // The grid takes over the attribute, and the attribute the renderer, so neither is deleted
    // here.
    m_pGrid->SetColAttr(0, pictureColumn);
    std::vector<std::wstring> paths;
    paths.reserve(m_rows.size());
    for (const TrackMap_S& track : m_rows)
        paths.emplace_back(cataloguePngPath(dataFolder, track.sName, track.mapId).GetString());
    // The paths are collected first, so the decoding threads work on plain strings and not on the
    // track rows.
    const std::vector<RowPicture_S> decoded = decodePictures(paths);
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        const int row = static_cast<int>(i);
        const TrackMap_S& track = m_rows[i];
        m_pGrid->SetRowSize(row, kRowHeight);
        // A failed picture leaves both bitmaps invalid; drawing and zooming test IsOk and skip
        // such a row.
        if (decoded[i].picture.IsOk())
        {
            m_pictures[i] = wxBitmap(decoded[i].picture);
            m_thumbnails[i] = wxBitmap(decoded[i].thumbnail);
        }
        m_pGrid->SetCellValue(row, 1,
                              wxString::Format("[%d] %s", track.mapId, wxString(track.sName.GetString())));
        m_pGrid->SetCellValue(row, 2,
                              wxString(catalogue.getTrackDisplayName(track.mapId, language).GetString()));
    }
    // Puts the cursor on the first row so that Enter or Save has a row to take at once.
    if (!m_rows.empty())
        m_pGrid->SetGridCursor(0, 0);
    m_pGrid->ForceRefresh();
}

PictureSize_S CDlgSelTrackmap::pictureSize(int row) const
{
    // The range check also covers the -1 that YToRow gives below the last row.
    if (row < 0 || row >= static_cast<int>(m_pictures.size()) || !m_pictures[row].IsOk())
        return {};
    return {m_pictures[row].GetWidth(), m_pictures[row].GetHeight()};
}

void CDlgSelTrackmap::onGridMotion(wxMouseEvent& event)
{
    event.Skip();
    // YToRow and XToCol expect unscrolled positions. Scrolled down by 180, a mouse at y 50 is at
    // 230, which is row 2.
    const wxPoint at = m_pGrid->CalcUnscrolledPosition(event.GetPosition());
    const int row = m_pGrid->YToRow(at.y);
    if (m_pGrid->XToCol(at.x) == 0 && pictureSize(row).width > 0)
        showZoom(row, m_pGrid->GetGridWindow()->ClientToScreen(event.GetPosition()).y);
    else
        hideZoom();
}

void CDlgSelTrackmap::onGridLeave(wxMouseEvent& event)
{
    event.Skip();
    hideZoom();
}

// The caller has checked that the row has a picture. The popup is created on first use and then
// reused, and its picture is replaced only when the row changes.
void CDlgSelTrackmap::showZoom(int row, int screenY)
{
    if (!m_pZoom)
        m_pZoom = new CPictureZoom(this);
    auto* zoom = static_cast<CPictureZoom*>(m_pZoom);
    if (row != m_nZoomedRow)
        zoom->setPicture(m_pictures[row]);
    m_nZoomedRow = row;
    // Beside the picture column, never under the mouse: covering the cell would make the grid
    // lose the mouse and hide the picture again at once.
    wxWindow* cells = m_pGrid->GetGridWindow();
    // Converted back to the scrolled view, so the popup follows the column when the grid is
    // scrolled sideways.
    const int columnRight = m_pGrid->CalcScrolledPosition(m_pGrid->CellToRect(0, 0).GetTopRight()).x;
    wxPoint place = cells->ClientToScreen(wxPoint(columnRight + 8, 0));
    const wxSize size = zoom->GetSize();
    place.y = screenY - size.GetHeight() / 2;
    const wxRect screen = wxDisplay(this).GetClientArea();
    // Keeps the popup on the screen. With top 0, bottom 1039 and height 302, a mouse at y 100
    // gives -51, raised to 0; at y 1000 it gives 849, lowered to 737. The top edge wins if the
    // popup is too tall.
    place.y = std::max(screen.GetTop(), std::min(place.y, screen.GetBottom() - size.GetHeight()));
    zoom->Move(place);
    if (!zoom->IsShown())
        zoom->Show();
}

void CDlgSelTrackmap::hideZoom()
{
    // Forgetting the row makes the next showZoom set the picture again.
    m_nZoomedRow = -1;
    if (m_pZoom && m_pZoom->IsShown())
        m_pZoom->Hide();
}

void CDlgSelTrackmap::EndModal(int retCode)
{
    hideZoom(); // however the dialog ends, the zoom must not outlive it on screen
    wxDialog::EndModal(retCode);
}

// Without a valid cursor row nothing happens and the dialog stays open.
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
    // The id is also 0 after a cancel, so the caller must look at the OK result to tell a reset
    // from that.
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
        // Enter saves the focused row even while the Reset or Cancel button has the focus, because
        // the key is not passed on.
        saveFocused();
        return;
    case WXK_ESCAPE:
        EndModal(wxID_CANCEL);
        return;
    default:
        event.Skip();
    }
}
