#pragma once
// The serial logger as the frame and the device watcher see it (loggerLink_V, loggerProbe_V):
// each call builds a CGpsDevice for the receiver family on the port of the options (or
// auto-scan, as they say), runs one operation and turns its progress reports into the
// frame's. Every call blocks while the logger answers; the frame runs them on workers and the
// watcher on its own thread.

#include "LoggerLink.h"

class CSerialLoggerLink : public loggerLink_V, public loggerProbe_V
{
public:
    // The receivers the frame serves.
    static constexpr int kVendorType = 5;

    int downloadLog(CLogPointList* points, const LogDownloadProgress_F& progress) override;
    int readDeviceConfig(CDeviceInfo* out, const LogDownloadProgress_F& progress) override;
    int eraseLog(const LogDownloadProgress_F& progress) override;
    int reconfigureLogFormat(const LogDownloadProgress_F& progress) override;
    Probe_E probeLogger(int port) override;
};

// The process's one link, for the frame services' logger link and probe.
CSerialLoggerLink& serialLoggerLink();
