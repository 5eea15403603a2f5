#pragma once
// The column chooser of the session list: the group's column types, each with a check box
// (shown or hidden); Up and Down move the selected row, Default restores the group's order, OK
// stores a changed order with its widths in the options.

#include "SessionGridLayout.h"

#include <wx/dialog.h>
#include <wx/grid.h>

class CColumnConfigGridList : public wxGrid
{
public:
    CColumnConfigGridList(wxWindow* parent, wxWindowID id, CColumnChooserModel& model);
    // Rows from the model's entries; the selected entry's row gets the focus.
    void fillItems();

private:
    CColumnChooserModel& m_model;
};

class CColumnConfig : public wxDialog
{
public:
    enum ControlId_E
    {
        kIdList = 1650,
        kIdHint = 1652,
        kIdUp = 1265,
        kIdDown = 1390,
        kIdDefault = 1391,
    };

    CColumnConfig(int listKind, const CString& order, const CString& widths, wxWindow* parent);

    CColumnChooserModel& model() { return m_model; }
    CColumnConfigGridList* list() const { return m_pList; }
    void onUp();
    void onDown();
    void onDefault();
    void onOk();
    // A row's check box changed.
    void setShown(int row, bool shown);
    void selectRow(int row);

private:
    CColumnChooserModel m_model;
    CColumnConfigGridList* m_pList = nullptr;
};
