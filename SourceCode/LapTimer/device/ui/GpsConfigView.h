#pragma once
// The controls and the behaviour shared by the GPS module settings dialog (CGPSConfigDlg) and
// the "General" page of the device configuration window (CGPSConfigTXDlg): how the logger is
// found, connect, memory use and the logger's current values, the device name, the criteria
// of each log mode or the speed rules, what happens when the memory is full, clear and reset,
// and the settings write. The page adds the extra options (5 Hz, vibration detector, buzzer,
// speed alarm). The twins differ only where the flag says so.
//
// GUI thread; every device operation goes through CGPSCmdObj, whose work runs off the GUI
// thread behind its progress window.

#include "DeviceInfo.h"
#include "RegistrySetting.h"

#include <wx/panel.h>

#include <functional>
#include <map>
#include <vector>

class CDevScheduleList;
class wxChoice;
class wxGauge;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
struct GpsConfigRequest_S;

class CGpsConfigView : public wxPanel
{
public:
    enum ControlId_E
    {
        IDC_CONNECTION_GROUP = 1175,
        IDC_AUTO_SCAN = 1176,
        IDC_MANUAL_PORT = 1177,
        IDC_COM_LABEL = 1182,
        IDC_COM_PORT = 1178,
        IDC_CONNECT = 1221,
        IDC_RESET = 1223,
        IDC_NAME_LABEL = 1207,
        IDC_NAME = 1206,
        IDC_LOG_GROUP = 1184,
        IDC_LOG_MODE = 1075,
        IDC_CRITERIA_LABEL = 1285,
        IDC_PERIOD_CHECK = 1185,
        IDC_PERIOD = 1180,
        IDC_PERIOD_UNIT = 1186,
        IDC_DISTANCE_CHECK = 1275,
        IDC_DISTANCE = 1181,
        IDC_DISTANCE_UNIT = 1188,
        IDC_SPEED_CHECK = 1277,
        IDC_SPEED = 1278,
        IDC_SPEED_UNIT = 1279,
        IDC_STATUS_LABEL = 1301,
        IDC_STATUS_PERIOD = 1302,
        IDC_STATUS_PERIOD_UNIT = 1187,
        IDC_STATUS_DISTANCE = 1303,
        IDC_STATUS_DISTANCE_UNIT = 1189,
        IDC_STATUS_SPEED = 1304,
        IDC_STATUS_SPEED_UNIT = 1280,
        IDC_RULE_LOW = 1366,
        IDC_RULE_MIDDLE = 1367,
        IDC_RULE_HIGH = 1368,
        IDC_LOW_LABEL = 1369,
        IDC_LOW_SLIDER = 1365,
        IDC_LOW_VALUE = 1371,
        IDC_HIGH_LABEL = 1370,
        IDC_HIGH_SLIDER = 1364,
        IDC_HIGH_VALUE = 1372,
        IDC_MEMORY_GROUP = 1281,
        IDC_MEMORY_USED = 1283,
        IDC_MEMORY_BAR = 1282,
        IDC_CLEAR_LOG = 1080,
        IDC_FULL_LABEL = 1296,
        IDC_OVERWRITE = 1295,
        IDC_STOP_LOG = 1298,
        // The page only.
        IDC_FIVE_HZ = 1274,
        IDC_SWITCH_AT_5HZ = 1286,
        IDC_VIBRATION = 1425,
        IDC_BUZZER = 1455,
        IDC_ALARM = 1456,
        IDC_ALARM_OVER = 1457,
        IDC_ALARM_SPEED = 1227,
        IDC_ALARM_KMH = 1458,
        IDC_ALARM_FOR = 1459,
        IDC_ALARM_SECONDS = 1228,
        IDC_ALARM_SECONDS_UNIT = 1460,
    };
    // The longest name the logger keeps; a longer one would be cut without a word.
    static constexpr int kMaxNameLength = 31;

    // page: the device configuration window's "General" page, with the extra options.
    CGpsConfigView(wxWindow* parent, bool page);

    // Fills the texts and the lists and shows the logger (or the not-connected state).
    void initView(bool connected, const CDeviceInfo* info);
    enum WriteOutcome_E
    {
        kWriteRefused,    // the name was refused (said): nothing stored or written
        kWriteStoredOnly, // kept in the options; no logger connected to write to
        kWriteTaken,      // the logger acknowledged the settings
        kWriteFailed,     // the logger did not take them (the cause was said)
    };
    // Validates, then stores the settings and writes them with the schedules (page) through
    // gpsConfigGPS.
    WriteOutcome_E writeSettings(const CDevScheduleList* schedules);
    // What the view ends when Clear Log or Reset Device are done (the dialog, or the page's
    // owner window).
    void setEndWindow(std::function<void()> end) { m_endWindow = std::move(end); }
    // The dialog's caption from the logger's model name.
    void setCaptionSink(std::function<void(const wxString&)> sink) { m_captionSink = std::move(sink); }

    bool isConnected() const { return m_bConnected; }
    // The record shown last (the dialog's own after Connect); null on the page.
    const CDeviceInfo* shownRecord() const { return m_pDevice; }
    int logMode() const { return m_nLogMode; }

    // Reads the logger again and shows what it holds now (after a write it may have adjusted
    // what it was given); false, showing the not-connected state, when it did not answer.
    bool showLoggerAgain();

    // The steps every window shares.
    void showDeviceInfo(bool connected, const CDeviceInfo* info);
    void updateEnableState();
    void showLogCriteria();
    void saveLogCriteria();
    void showSpeedRuleView(bool show);
    void updateSpeedRuleTexts();
    // Lays the view out again and lets its window grow to hold every control now shown.
    void fitWindow();

private:
    wxWindow* add(int id, wxWindow* window);
    void show(std::initializer_list<int> ids, bool on);
    void enable(std::initializer_list<int> ids, bool on);
    void setLabel(int id, const wxString& text);
    bool checkedBox(int id) const;
    void buildControls();
    void loadTexts();
    void fillComList();
    // The port number of the typed manual path; 0 (after saying so) when it is no serial device.
    int manualPort();
    // The current log mode's criteria become the ones the logger holds, so the edits show them
    // and a later write gives them back unchanged rather than the stored table's.
    void adoptLoggerCriteria(const CDeviceInfo& info);
    void onModeChange();
    void onConnect();
    void onReset();
    void onClearLog();
    void onFiveHz();
    void onAlarm();
    // The request of the current state; false when the name is refused (message shown).
    bool buildRequest(GpsConfigRequest_S& request, CString& name);

    const bool m_bPage;
    bool m_bAutoScan = false;
    bool m_bConnected = false;
    bool m_bSupportsName = false;
    bool m_bSpeedRules = false;
    bool m_bAutoHotStart = false;
    bool m_bSwitchAt5Hz = false;
    int m_nLogMode = 0;
    int m_nLogFullMode = 1;
    std::vector<DataLogOption_S> m_options;
    // The shown record (the dialog's; the page keeps only the flags).
    const CDeviceInfo* m_pDevice = nullptr;
    // The logger as read again after a write (the dialog's).
    CDeviceInfo m_readBack;
    std::map<int, wxWindow*> m_controls;
    std::function<void()> m_endWindow;
    std::function<void(const wxString&)> m_captionSink;
};
