/*
 * Carries out the frame's logger operations by building a CGpsDevice for each one from the current
 * options, so changed options take effect at the next operation. The device reports progress
 * through a C-style callback with variable arguments, which is repacked here into the frame's
 * report object. Probing goes round the device object and holds the port's claim while it waits
 * for an answer.
 */
#include "SerialLoggerLink.h"

#include "DeviceInfo.h"
#include "GpsPortClaims.h"
#include "LogContent.h"
#include "LoggerProbe.h"
#include "RegistrySetting.h"

#include <cstdarg>

namespace
{
// The device callback's arguments as the frame's report. The frame never cancels.
bool forward(int percent, void* user, int code, ...)
{
    const auto* f = static_cast<const LogDownloadProgress_F*>(user);
    if (!f || !*f)
        return true;
    LogDownloadProgress_S report;
    report.percent = percent;
    report.code = code;
    va_list args;
    va_start(args, code);
    // The code alone tells how many arguments follow and of what type. These branches must match
    // what the device passes, since reading an argument that is absent or of another type is
    // undefined.
    if (code == 105 || code == 104)
        report.values.push_back(va_arg(args, int));
    else if (code == 112)
    {
        report.values.push_back(va_arg(args, int));
        report.values.push_back(va_arg(args, int));
    }
    else if (code == 110)
    {
        const char* text = va_arg(args, const char*);
        report.text = text ? text : "";
    }
    va_end(args);
    (*f)(report);
    return true;
}

} // namespace

CGpsDevice CSerialLoggerLink::device(const LogDownloadProgress_F* progress) const
{
    // The callback's user pointer is not const, hence the cast; forward turns it back to const. It
    // points at the caller's progress function, which must outlive the device.
    return CGpsDevice(kVendorType, CRegistrySetting::g_GetGPSAutoScan(), CRegistrySetting::g_GetGPSComPort(),
                      progress ? forward : nullptr, const_cast<LogDownloadProgress_F*>(progress), deviceParts());
}

int CSerialLoggerLink::downloadLog(CLogPointList* points, const LogDownloadProgress_F& progress)
{
    if (!points)
        return 1;
    return device(&progress).downloadLog(*points);
}

int CSerialLoggerLink::readDeviceConfig(CDeviceInfo* out, const LogDownloadProgress_F& progress)
{
    // Takes the result when the caller passes no object, so the operation runs the same either
    // way.
    CDeviceInfo scratch;
    return device(&progress).readDeviceConfig(out ? *out : scratch);
}

int CSerialLoggerLink::eraseLog(const LogDownloadProgress_F& progress)
{
    return device(&progress).eraseLog();
}

int CSerialLoggerLink::reconfigureLogFormat(const LogDownloadProgress_F& progress)
{
    // The format is read first so that the write changes heading and satellite count but keeps the
    // logger's other choices. A failed read returns before anything is written.
    LogContent_S content(LogContent_S::PRESET_BASIC);
    int result = device(&progress).readLogFormat(content);
    if (result != 0)
        return result;
    content.setHeading(0);
    content.setNsat(0);
    return device(&progress).writeLogFormat(content, true);
}

loggerProbe_V::Probe_E CSerialLoggerLink::probeLogger(int port)
{
    // A port an operation holds is not disturbed; the watcher asks again later.
    if (!claimGpsPort(port, 0))
        return PROBE_BUSY;
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide.
    const bool answered = ::probeLogger(kVendorType, port, *deviceParts().clock);
    releaseGpsPort(port);
    return answered ? PROBE_ANSWERED : PROBE_NO_ANSWER;
}

CSerialLoggerLink& serialLoggerLink()
{
    static CSerialLoggerLink link;
    return link;
}
