#pragma once
// Picks one of the given catalogue tracks by its picture, id and name. After OK, chosenMapId()
// is the picked row's mapId, or 0 when the user asked to reset. Enter saves the focused row,
// Escape cancels. The pictures are scaled in memory; a missing or unreadable one leaves its
// cell empty. While the mouse is over a picture cell, the picture is shown at its full scaled
// size beside the picture column.

#include "CatalogueFiles.h"
#include "TrackMap.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <vector>

class wxGrid;
class wxMouseEvent;
class wxPopupWindow;

class CDlgSelTrackmap : public wxDialog
{
public:
    enum
    {
        IDC_HINT = 1634,
        IDC_GRID = 1418,
        IDC_RESET = 1265,
        IDC_SAVE = 1635,
    };

    // The caller gives at least one row; the rows are shown in their order.
    CDlgSelTrackmap(const std::vector<TrackMap_S>& rows, const CString& dataFolder, wxWindow* parent);

    int chosenMapId() const { return m_nChosenMapId; }
    wxGrid* grid() const { return m_pGrid; }
    // The row's picture as scaled; (0, 0) when it has none.
    PictureSize_S pictureSize(int row) const;
    // The row whose picture is shown zoomed, or -1; the window showing it.
    int zoomedRow() const { return m_nZoomedRow; }
    wxPopupWindow* zoomWindow() const { return m_pZoom; }

    void EndModal(int retCode) override;

private:
    void fillGrid(const CString& dataFolder);
    void onReset(wxCommandEvent& event);
    void onSave(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void saveFocused();
    void onGridMotion(wxMouseEvent& event);
    void onGridLeave(wxMouseEvent& event);
    void showZoom(int row, int screenY);
    void hideZoom();

    const std::vector<TrackMap_S>& m_rows;
    std::vector<wxBitmap> m_pictures;
    std::vector<wxBitmap> m_thumbnails; // as the cells show them
    wxGrid* m_pGrid = nullptr;
    int m_nChosenMapId = 0;
    wxPopupWindow* m_pZoom = nullptr;
    int m_nZoomedRow = -1;
};
