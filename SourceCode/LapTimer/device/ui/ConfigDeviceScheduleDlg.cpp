/*
 * Builds three dated and three weekly rows of controls and carries their contents to and from a
 * CDevScheduleList. ScheduleRows_S stands in between: readRows and writeRows deal with the
 * controls, while free functions convert between rows and list entries with the bias from
 * currentBias. Weekly rows have no date picker and dated rows no day boxes, and those null
 * pointers tell readRow and writeRow what to leave out. The time lists have to be filled before a
 * row is written, which showSchedules sees to.
 */
#include "ConfigDeviceScheduleDlg.h"

#include "DevScheduleList.h"
#include "LangDatePicker.h"
#include "RegistrySetting.h"
#include "hxlNotifyRegistry.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cstdint>

namespace
{
// Entry n of a time list stands for the value n, so the index is the hour or minute itself. A list
// without a selection counts as 0.
int selected(const wxChoice* list)
{
    const int index = list->GetSelection();
    return index == wxNOT_FOUND ? 0 : index;
}
} // namespace

CConfigDeviceScheduleDlg::CConfigDeviceScheduleDlg(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    auto timeLists = [this](RowControls_S& row, int rowNumber, wxSizer* sizer) {
        for (int k = 0; k < 4; ++k)
        {
            // The row number counts from 1 over both groups: the end hour (k = 2) of row 5 gets
            // 1244 + 16 + 2 = 1262.
            row.times[k] = new wxChoice(this, IDC_FIRST_TIME_LIST + 4 * (rowNumber - 1) + k);
            sizer->Add(row.times[k], 0, wxALIGN_CENTER_VERTICAL);
            // Gives "hh : mm ~ hh : mm", with the tilde after the start minute and nothing after
            // the last list.
            if (k < 3)
                sizer->Add(new wxStaticText(this, wxID_ANY, k == 1 ? " ~ " : " : "), 0,
                           wxALIGN_CENTER_VERTICAL);
        }
    };
    const wxString dayNames[7] = {_("Sun"), _("Mon"), _("Tue"), _("Wed"), _("Thu"), _("Fri"), _("Sat")};
    auto* dated =
        new wxStaticBoxSizer(wxVERTICAL, this, _("Turn on log at the following time (on specific date)"));
    dated->GetStaticBox()->SetId(IDC_DATED_GROUP);
    for (int r = 0; r < 3; ++r)
    {
        RowControls_S& row = m_dated[r];
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        row.box = new wxCheckBox(this, kDatedBoxIds[r], wxString::Format(_("Schedule %d"), r + 1));
        row.date = new CLangDatePicker(this, kDateIds[r]);
        line->Add(row.box, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        line->Add(row.date, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        timeLists(row, r + 1, line);
        dated->Add(line, 0, wxALL, 4);
    }
    auto* weekly = new wxStaticBoxSizer(wxVERTICAL, this, _("Turn on log at the following time. (periodic)"));
    weekly->GetStaticBox()->SetId(IDC_WEEKLY_GROUP);
    for (int r = 0; r < 3; ++r)
    {
        RowControls_S& row = m_weekly[r];
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        // Weekly rows carry on the numbering, so r = 0 to 2 are schedules 4 to 6, in the label as
        // in the ids of their time lists.
        row.box = new wxCheckBox(this, kWeeklyBoxIds[r], wxString::Format(_("Schedule %d"), r + 4));
        line->Add(row.box, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        auto* days = new wxBoxSizer(wxHORIZONTAL);
        for (int d = 0; d < 7; ++d)
        {
            row.days[d] = new wxCheckBox(this, kDayIds[r][d], dayNames[d]);
            days->Add(row.days[d], 0, wxRIGHT, 4);
        }
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(days);
        auto* times = new wxBoxSizer(wxHORIZONTAL);
        timeLists(row, r + 4, times);
        column->Add(times, 0, wxTOP, 4);
        line->Add(column);
        weekly->Add(line, 0, wxALL, 4);
    }
    // Sorted by the shown text, so a position in this list says nothing about the position in
    // m_zones; the client data links the two.
    m_pZone = new wxChoice(this, IDC_ZONE, wxDefaultPosition, wxSize(360, -1), 0, nullptr, wxCB_SORT);
    m_pDaylight = new wxCheckBox(this, IDC_DAYLIGHT, _("Daylight Saving Time"));
    auto* zoneRow = new wxBoxSizer(wxHORIZONTAL);
    zoneRow->Add(m_pZone, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    zoneRow->Add(m_pDaylight, 0, wxALIGN_CENTER_VERTICAL);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(dated, 0, wxEXPAND | wxALL, 6);
    top->Add(weekly, 0, wxEXPAND | wxALL, 6);
    top->Add(zoneRow, 0, wxALL, 6);
    SetSizer(top);
    initTimeZoneList();
    // Fills the time lists with no schedules to show, so the page can be used and collected even
    // if no device was read.
    showSchedules(nullptr);
    m_notices.subscribe([this](const CNotice& notice) {
        if (notice.code() != NOTIFY_LANGUAGE_CHANGED)
            return;
        // Only the dated rows are visited, since date is null in the weekly ones.
        for (RowControls_S& row : m_dated)
            row.date->showInLanguage();
    });
}

void CConfigDeviceScheduleDlg::initTimeZoneList()
{
    const CString stored = CRegistrySetting::g_GetPresetScheduleTimeZone();
    wxString chosen;
    for (const TimeZoneEntry_S& zone : m_zones.entries())
    {
        // The list gets a pointer to the zone's own string, not a copy, so the entries must stay
        // in place while the list is in use. The const is cast away to fit the void pointer;
        // currentBias reads it back as const.
        m_pZone->Append(wxString(zone.display), const_cast<std::wstring*>(&zone.std));
        // The text is remembered and not the index, because a later Append can sort in ahead and
        // shift it.
        if (stored == CString(zone.std))
            chosen = wxString(zone.display);
    }
    // Looked up once the list is complete. A stored name that matches no zone leaves the list
    // without a selection.
    const int index = chosen.empty() ? wxNOT_FOUND : m_pZone->FindString(chosen, true);
    m_pZone->SetSelection(index);
    m_pDaylight->SetValue(CRegistrySetting::g_GetScheduleDaylightSaving());
}

int CConfigDeviceScheduleDlg::currentBias()
{
    const int index = m_pZone->GetSelection();
    CString name;
    // Without a selection the name stays empty and goes to scheduleBias like that.
    if (index != wxNOT_FOUND)
        if (const auto* standard =
                static_cast<const std::wstring*>(m_pZone->GetClientData(static_cast<unsigned>(index))))
            name = CString(*standard);
    return scheduleBias(name, m_pDaylight->GetValue());
}

void CConfigDeviceScheduleDlg::readRow(const RowControls_S& controls, ScheduleRow_S& row)
{
    row.checked = controls.box->GetValue();
    if (controls.date)
    {
        const wxDateTime date = controls.date->date();
        // An invalid date leaves the row's date fields at the values they came with.
        if (date.IsValid())
        {
            row.year = date.GetYear();
            // wxDateTime counts months from 0, the row from 1: January is 0 there and 1 here.
            row.month = static_cast<int>(date.GetMonth()) + 1;
            row.day = date.GetDay();
        }
    }
    row.startHour = selected(controls.times[0]);
    row.startMinute = selected(controls.times[1]);
    row.endHour = selected(controls.times[2]);
    row.endMinute = selected(controls.times[3]);
    // Bit d is day d with Sunday as bit 0, so Monday and Wednesday give 2 + 8 = 10. A dated row
    // has no boxes and ends with 0.
    row.days = 0;
    for (int d = 0; d < 7; ++d)
        if (controls.days[d] && controls.days[d]->GetValue())
            row.days = static_cast<uint8_t>(row.days | (1 << d));
}

void CConfigDeviceScheduleDlg::writeRow(RowControls_S& controls, const ScheduleRow_S& row)
{
    controls.box->SetValue(row.checked);
    // A year of 0 means the row has no date, and the picker keeps the one it shows.
    if (controls.date && row.year > 0)
        controls.date->setDate(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(row.day),
                                          static_cast<wxDateTime::Month>(row.month - 1), row.year));
    // The values serve as list positions, so hours must be within 0 to 23 and minutes within 0 to
    // 59.
    controls.times[0]->SetSelection(row.startHour);
    controls.times[1]->SetSelection(row.startMinute);
    controls.times[2]->SetSelection(row.endHour);
    controls.times[3]->SetSelection(row.endMinute);
    for (int d = 0; d < 7; ++d)
        if (controls.days[d])
            controls.days[d]->SetValue((row.days >> d) & 1);
}

ScheduleRows_S CConfigDeviceScheduleDlg::readRows() const
{
    ScheduleRows_S rows;
    for (int r = 0; r < 3; ++r)
    {
        readRow(m_dated[r], rows.dated[r]);
        readRow(m_weekly[r], rows.weekly[r]);
    }
    return rows;
}

void CConfigDeviceScheduleDlg::writeRows(const ScheduleRows_S& rows)
{
    for (int r = 0; r < 3; ++r)
    {
        writeRow(m_dated[r], rows.dated[r]);
        writeRow(m_weekly[r], rows.weekly[r]);
    }
}

void CConfigDeviceScheduleDlg::showSchedules(const CDevScheduleList* list)
{
    for (RowControls_S* rows : {m_dated, m_weekly})
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
            {
                wxChoice* times = rows[r].times[k];
                times->Clear();
                // Lists 0 and 2 hold hours, 1 and 3 minutes.
                const int count = k % 2 == 0 ? 24 : 60;
                for (int n = 0; n < count; ++n)
                    times->Append(wxString::Format("%02d", n),
                                  reinterpret_cast<void*>(static_cast<intptr_t>(n)));
                times->SetSelection(0);
            }
    // With a null list just the times go back to 00:00; ticks and dates stay.
    if (!list)
        return;
    // The rows start from what the controls hold, so a field that showSchedulesInRows leaves alone
    // is written back unchanged.
    ScheduleRows_S rows = readRows();
    showSchedulesInRows(*list, currentBias(), rows);
    writeRows(rows);
}

bool CConfigDeviceScheduleDlg::collectSchedules(CDevScheduleList& list)
{
    int badRow = 0;
    // The bias is worked out afresh, so a zone picked after the rows were shown counts: the times
    // on screen stay the same but are then taken as times of the new zone.
    if (collectSchedulesFromRows(readRows(), currentBias(), list, badRow))
        return true;
    wxMessageBox(wxString::Format(_("Schedule %d - Invalide Date"), badRow), "Lapmira", wxOK, this);
    return false;
}
