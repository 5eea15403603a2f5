#pragma once
// What the frame's device commands and the device watcher need of a serial logger: the watcher
// probes ports, the read command reads the logger's settings and downloads its log memory, the
// clear command erases it and the reset command writes its log format back. The device
// operations of the logger link implement it; tests hand in a fake. Every member blocks its caller while the logger
// answers: callers run them on a worker.

#include "LogDownloader.h"

class CDeviceInfo;

class loggerLink_V : public logDownloader_V
{
public:
    // The logger's settings over the port of the options (auto-scan as they say). 0 on success,
    // a device result code otherwise.
    virtual int readDeviceConfig(CDeviceInfo* out, const LogDownloadProgress_F& progress) = 0;
    // Erases the whole log memory. 0 on success.
    virtual int eraseLog(const LogDownloadProgress_F& progress) = 0;
    // Switches heading and satellite count off in the record content, keeping the rest, and
    // writes it back with the reset flag. 0 on success.
    virtual int reconfigureLogFormat(const LogDownloadProgress_F& progress) = 0;
};

// The device watcher's question to one serial port.
class loggerProbe_V
{
public:
    enum Probe_E
    {
        PROBE_NO_ANSWER = 0,
        PROBE_ANSWERED = 1,
        PROBE_BUSY = 2, // the port is in use by another operation: not asked
    };
    virtual ~loggerProbe_V() = default;
    // Asks the port at 115200 baud whether a logger of the program's family answers.
    virtual Probe_E probeLogger(int port) = 0;
};
