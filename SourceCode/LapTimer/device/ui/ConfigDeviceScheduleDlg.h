#pragma once
// The "Schedule" page of the device configuration window: three dated and three weekly
// recording times, shown and taken as wall-clock times of a chosen time zone (optionally one
// hour of daylight saving), while the logger keeps UTC. The zone and the daylight-saving box
// are stored as options whenever the bias is worked out. The dates are written in the display
// language's order, also after a change of it.

#include "NoticeSubscription.h"
#include "ScheduleRows.h"
#include "TimeZoneList.h"

#include <wx/panel.h>

class CDevScheduleList;
class wxCheckBox;
class wxChoice;
class CLangDatePicker;

class CConfigDeviceScheduleDlg : public wxPanel
{
public:
    enum
    {
        IDC_DATED_GROUP = 1452,
        IDC_WEEKLY_GROUP = 1453,
        IDC_ZONE = 1068,
        IDC_DAYLIGHT = 1425,
        IDC_FIRST_TIME_LIST = 1244, // + 4 (row - 1) + 0..3: start hour, start minute, end hour, end minute
    };
    static constexpr int kDatedBoxIds[3] = {1457, 1458, 1459};
    static constexpr int kDateIds[3] = {1373, 1374, 1375};
    static constexpr int kWeeklyBoxIds[3] = {1456, 1460, 1461};
    // Sunday to Saturday of rows 4, 5 and 6.
    static constexpr int kDayIds[3][7] = {{1435, 1429, 1430, 1431, 1432, 1433, 1434},
                                          {1443, 1437, 1438, 1439, 1440, 1441, 1442},
                                          {1451, 1445, 1446, 1447, 1448, 1449, 1450}};

    explicit CConfigDeviceScheduleDlg(wxWindow* parent);

    // Resets every row's times and shows the list's entries (the first three of each kind).
    void showSchedules(const CDevScheduleList* list);
    // The checked rows into the empty list; false after the message of a refused dated row.
    bool collectSchedules(CDevScheduleList& list);

private:
    struct RowControls_S
    {
        wxCheckBox* box = nullptr;
        CLangDatePicker* date = nullptr;
        wxCheckBox* days[7] = {};
        wxChoice* times[4] = {};
    };

    void initTimeZoneList();
    int currentBias();
    ScheduleRows_S readRows() const;
    void writeRows(const ScheduleRows_S& rows);
    static void readRow(const RowControls_S& controls, ScheduleRow_S& row);
    static void writeRow(RowControls_S& controls, const ScheduleRow_S& row);

    TimeZoneList m_zones;
    RowControls_S m_dated[3];
    RowControls_S m_weekly[3];
    wxChoice* m_pZone = nullptr;
    wxCheckBox* m_pDaylight = nullptr;
    CNoticeSubscription m_notices;
};
