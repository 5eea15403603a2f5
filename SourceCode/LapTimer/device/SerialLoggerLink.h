#pragma once
// The serial logger as the frame and the device watcher see it (loggerLink_V, loggerProbe_V):
// each call builds a CGpsDevice for the receiver family on the port of the options (or
// auto-scan, as they say), runs one operation and turns its progress reports into the
// frame's. Every call blocks while the logger answers; the frame runs them on workers and the
// watcher on its own thread.

#include "GpsDevice.h"
#include "LoggerLink.h"

class CSerialLoggerLink : public loggerLink_V, public loggerProbe_V
{
public:
    // The receivers the frame serves.
    static constexpr int kVendorType = 5;

    explicit CSerialLoggerLink(GpsDeviceParts_S parts = {}) : m_parts(std::move(parts)) {}

    // What each operation's CGpsDevice is handed; the probe waits on its clock. May be changed
    // between calls (a test's clock for the process's one link, put back when it ends).
    void setDeviceParts(GpsDeviceParts_S parts) { m_parts.set(std::move(parts)); }
    GpsDeviceParts_S deviceParts() const { return m_parts.get(); }

    int downloadLog(CLogPointList* points, const LogDownloadProgress_F& progress) override;
    int readDeviceConfig(CDeviceInfo* out, const LogDownloadProgress_F& progress) override;
    int eraseLog(const LogDownloadProgress_F& progress) override;
    int reconfigureLogFormat(const LogDownloadProgress_F& progress) override;
    Probe_E probeLogger(int port) override;

private:
    CGpsDevice device(const LogDownloadProgress_F* progress) const;

    CGpsDevicePartsSlot m_parts;
};

// The process's one link, for the frame services' logger link and probe.
CSerialLoggerLink& serialLoggerLink();
