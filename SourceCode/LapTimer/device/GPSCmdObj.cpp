/*
 * Carries out the GUI's logger commands. Those that reach the device open a progress window, run
 * one CGpsDevice operation through runOnLogger() and turn its number, 0 for success, into an
 * outcome and, on failure, a message. The port travels through the stored settings and not as an
 * argument, so storePortChoice() has to come before runOnLogger(). Each CmdResult is a static of
 * its function, so the next call of the same command overwrites what an earlier pointer shows.
 */
#include "GPSCmdObj.h"

#include "DeviceErrorMessage.h"
#include "DeviceInfo.h"
#include "DeviceResult.h"
#include "GpsCmdUi.h"
#include "GpsConfigRequest.h"
#include "GpsDevice.h"
#include "LangString.h"
#include "RegistrySetting.h"

#include <memory>

namespace
{
constexpr int kConnectingText = 119;
constexpr int kCancelText = 91;
constexpr int kClearingText = 398;
constexpr int kResettingText = 387;
constexpr int kAbortedText = 397;
constexpr int kStorageEmptyText = 406;

CmdResult* unfilledReadLog(zqJsonValue_C*)
{
    // Handed out as constructed, whatever the arguments.
    static CmdResult result;
    return &result;
}

CmdResult* unfilledConfig(zqJsonValue_C*)
{
    static CmdResult result;
    return &result;
}

CmdResult* clearLogEntry(zqJsonValue_C*)
{
    // The arguments are dropped, as the erase takes its port from the stored settings.
    return CGPSCmdObj::gpsClearDeviceLog();
}

const CmdTableEntry_S kTable[] = {
    {L"gpsReadDeviceLog", unfilledReadLog},
    {L"gpsClearDeviceLog", clearLogEntry},
    {L"gpsConfigDevice", unfilledConfig},
};

CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// Runs one device operation on the window's worker, over the logger the stored options name.
template <class Operation> int runOnLogger(gpsProgressWindow_V& window, Operation operation)
{
    const bool autoScan = CRegistrySetting::g_GetGPSAutoScan();
    const int port = CRegistrySetting::g_GetGPSComPort();
    gpsProgressWindow_V* user = &window;
    // Copied before the work starts. The lambda refers to this copy and to the operation by
    // reference, which works only because run() returns the work's own result and so cannot come
    // back before it ends.
    const GpsDeviceParts_S parts = CGPSCmdObj::getInstance()->deviceParts();
    return window.run([autoScan, port, user, &parts, &operation] {
        CGpsDevice device(CGPSCmdObj::kVendorType, autoScan, port, gpsProgressCallback, user, parts);
        return operation(device);
    });
}

void storePortChoice(bool autoScan, int comPort)
{
    CRegistrySetting::g_SetGPSAutoScan(autoScan);
    // During a scan the stored port is kept, so a number chosen by hand earlier is still there
    // when scanning is turned off.
    if (!autoScan)
        CRegistrySetting::g_SetGPSComPort(comPort);
}
} // namespace

bool CGPSCmdObj::s_bRegistered = false;

CGPSCmdObj* CGPSCmdObj::getInstance()
{
    static CGPSCmdObj instance;
    return &instance;
}

void CGPSCmdObj::registerCommands()
{
    registerTableOnce(s_bRegistered, static_cast<int>(std::size(kTable)), kTable);
}

void CGPSCmdObj::setUi(gpsCmdUi_V* ui)
{
    // The release store pairs with the acquire in ui(), so a thread that sees the pointer also
    // sees the finished object behind it.
    m_pUi.store(ui, std::memory_order_release);
}

gpsCmdUi_V& CGPSCmdObj::ui()
{
    gpsCmdUi_V* ui = m_pUi.load(std::memory_order_acquire);
    return ui ? *ui : m_headlessUi;
}

CmdResult* CGPSCmdObj::gpsConfigGPS(const GpsConfigRequest_S& request)
{
    gpsCmdUi_V& ui = getInstance()->ui();
    static CmdResult result;
    zqJsonValue_C args;
    gpsConfigArgs(request, args);
    beginCmd(result, L"gpsConfigGPS", args);

    storePortChoice(request.autoScan, request.comPort);
    CRegistrySetting::g_SetGPSLogMode(request.logMode);
    // A null options pointer leaves the stored criteria sets as they are.
    if (request.options)
        CRegistrySetting::g_SetGPSLogOptions(request.options);

    int ret = 0;
    if (request.connected)
    {
        std::unique_ptr<gpsProgressWindow_V> window = openGpsProgress(ui, kConnectingText, kCancelText, true);
        CDeviceInfo record;
        gpsConfigDeviceRecord(request, record);
        ret =
            runOnLogger(*window, [&record](CGpsDevice& device) { return device.writeDeviceConfig(record); });
        if (ret != 0)
        {
            // A failure the table has no text for still says that the settings did not reach it.
            CString cause;
            // The text in cause only shows whether there is one; showDeviceErrorMessage() does the
            // showing.
            if (deviceResultText(ret, cause))
                showDeviceErrorMessage(ui, ret);
            else
                ui.message(langString(2662), kGuiMessageError);
        }
        window->close();
    }
    return endCmd(result, ret == 0);
}

CmdResult* CGPSCmdObj::gpsResetDevice(bool autoScan, int comPort, bool* connected)
{
    gpsCmdUi_V& ui = getInstance()->ui();
    static CmdResult result;
    zqJsonValue_C args;
    args.setObject();
    args.addMember(L"autoScan", jsonNew(autoScan ? L"true" : L"false"));
    if (!autoScan)
    {
        CString port;
        port.Format(L"%d", comPort);
        args.addMember(L"comPort", jsonNew(port.GetString()));
    }
    beginCmd(result, L"gpsResetDevice", args);
    storePortChoice(autoScan, comPort);

    std::unique_ptr<gpsProgressWindow_V> window = openGpsProgress(ui, kResettingText, kAbortedText, false);
    const int ret = runOnLogger(*window, [](CGpsDevice& device) { return device.resetDevice(); });
    if (ret != 0)
    {
        // Hidden first, so that the message does not compete with a progress window on screen. The
        // window is closed only after the result has been recorded.
        window->hide();
        showDeviceErrorMessage(ui, ret);
    }
    // The pointer may be null; otherwise a failure sets it to false.
    if (connected)
        *connected = ret == 0;
    CmdResult* out = endCmd(result, ret == 0);
    window->close();
    return out;
}

CmdResult* CGPSCmdObj::gpsClearDeviceLog()
{
    gpsCmdUi_V& ui = getInstance()->ui();
    static CmdResult result;
    zqJsonValue_C args;
    args.setObject();
    beginCmd(result, L"gpsClearDeviceLog", args);
    // The log is erased over the stored port whether or not a user is active: an erase that
    // waited for a user would report an empty logger that still holds its log.
    ui.waitCursor(true);
    std::unique_ptr<gpsProgressWindow_V> window = openGpsProgress(ui, kClearingText, kCancelText, true);
    const int ret = runOnLogger(*window, [](CGpsDevice& device) { return device.eraseLog(); });
    // The window and the wait cursor both go before a message appears. The cursor calls count, so
    // each true needs its false.
    window->close();
    ui.waitCursor(false);
    if (ret == 0)
    {
        ui.message(langText(kStorageEmptyText), kGuiMessageInformation);
        result.code = 1;
    }
    else
    {
        showDeviceErrorMessage(ui, ret);
        result.code = 2;
    }
    return &result;
}

CmdResult* CGPSCmdObj::gpsReconnect()
{
    static CmdResult result;
    zqJsonValue_C args;
    args.setObject();
    beginCmd(result, L"gpsReconnect", args);
    return endCmd(result, true);
}

bool CGPSCmdObj::gpsConnectAndReadConfig(CDeviceInfo* info)
{
    gpsCmdUi_V& ui = getInstance()->ui();
    // Refused before a window is opened, so a null record shows the user nothing.
    if (!info)
        return false;
    std::unique_ptr<gpsProgressWindow_V> window = openGpsProgress(ui, kConnectingText, kCancelText, true);
    // The port comes from the settings as they stand. A failed read may still have filled part of
    // the record, such as the model id.
    const int ret =
        runOnLogger(*window, [info](CGpsDevice& device) { return device.readDeviceConfig(*info); });
    if (ret != 0)
    {
        window->hide();
        showDeviceErrorMessage(ui, ret);
    }
    window->close();
    return ret == 0;
}
