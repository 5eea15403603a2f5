#pragma once
// One roadbook entry laid out as a printed roadbook sheet shows it: large stage and trip
// distances, the gate label, the heading, the position, the name, the note and an empty box
// for a hand-drawn diagram. It shows the row clicked last in the roadbook grid (324, kind 0)
// and is the one place where a name or note is typed: each change goes to the grid (324,
// kinds 1 and 2), which stores it. Showing a row is not an edit.

#include "NoticeSubscription.h"

#include <wx/panel.h>

#include <array>

class wxTextCtrl;

class CDlgRoadbookCell : public wxPanel
{
public:
    // Control ids of the fields.
    enum
    {
        kIdStage = 1604,
        kIdStageOther = 1607,
        kIdLabel = 1606,
        kIdTrip = 1608,
        kIdName = 1411,
        kIdDiagram = 1540,
        kIdNote = 1069,
        kIdHeading = 1610,
        kIdLat = 1375,
        kIdLon = 1612,
    };
    static constexpr int kNameMax = 10;
    static constexpr int kNoteMax = 100;

    explicit CDlgRoadbookCell(wxWindow* parent, wxWindowID id = wxID_ANY);

    void showRow(const RoadbookRow_S& row);
    // Every field back to its placeholder (the text colour stays).
    void resetFields();
    void loadTooltips();
    // Tooltips and placeholders in the display language; a field still showing its
    // placeholder shows the new one.
    void loadTexts();

    wxTextCtrl* field(int id) const;
    int subscriptionId() const { return m_subscription.id(); }

private:
    struct Field_S
    {
        int id;
        int x, y, w, h; // dialog units
        int points;     // 0: the panel's own font
        const wchar_t* placeholder; // null: the translated name or note placeholder
        int tooltip; // string number, 0 none
        long style;
    };
    static const std::array<Field_S, 10> kFields;

    void onNameText(wxCommandEvent& event);
    void onNoteText(wxCommandEvent& event);
    void onFocus(wxFocusEvent& event);
    void sendEdit(int kind, wxTextCtrl* ctrl, const wxString& placeholder, size_t maxChars);
    void showEditable(wxTextCtrl* ctrl, const CString& text, const wxString& placeholder);
    wxString placeholderOf(size_t index) const;
    void onNotice(const CNotice& notice);

    std::array<wxTextCtrl*, 10> m_fields{};
    // The placeholders as shown, so that typing is told from them in any language.
    wxString m_strNamePlaceholder;
    wxString m_strNotePlaceholder;
    CNoticeSubscription m_subscription;
};
