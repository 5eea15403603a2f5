#pragma once
// The one client of the WiFi loggers' TCP protocol (CWifiFrame for the packets, CWifiReplies for
// what the replies carry): connection, the device queries and the file transfers between the
// work folder and the device. Every step and failure goes to the debug log as
// "[class::method] action ... [result]".
//
// One mutex serialises the calls, so two callers never interleave requests on the one
// connection. Every wait (connect, each reply, an upload's completion, the device's pauses)
// runs on the clock the client was handed and is bounded by the options; a reply that breaks the framing, or
// does not come in time, drops the connection, since what follows it can no longer be trusted
// to start a packet.

#include "DevClock.h"
#include "TcpSocketLog.h"
#include "WifiFrame.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CTcpSocketConnect
{
public:
    // Upload kinds: what the device does with the file once it has it whole.
    enum : uint8_t
    {
        kUploadApplication = 1,
        kUploadAgps = 3,
        kUploadBootLoader = 4,
        kUploadFont = 5,
        kUploadOther = 6,
    };

    // The device's pause after a whole upload, before it takes the next request.
    static constexpr int kAfterUploadPauseMs = 30;

    // The process-wide client, made on first use, on the system clock.
    static CTcpSocketConnect& getInstance();

    // Takes the work folder from the options (empty: "Lapmira" in the local application data)
    // and creates it.
    explicit CTcpSocketConnect(devClock_V& clock = systemDevClock());
    ~CTcpSocketConnect();
    CTcpSocketConnect(const CTcpSocketConnect&) = delete;
    CTcpSocketConnect& operator=(const CTcpSocketConnect&) = delete;

    // 1 when connected to the endpoint of the options, else 0.
    int socketConnect();
    // Switches the device's WiFi off and closes the connection; nothing without one.
    void socketDisconnect();
    bool isConnected() const;

    // The clock of every wait; a new one (which must outlive the client) applies from the next
    // wait on. Those who wait beside the client (its windows) use it too.
    devClock_V& clock() const { return *m_pClock.load(std::memory_order_acquire); }
    void setClock(devClock_V& clock) { m_pClock.store(&clock, std::memory_order_release); }

    // The device-information strings; empty on any failure.
    void queryDevInfo(std::vector<CString>& strings);
    // The first line of the device's name file; empty without one or on failure.
    CString queryDevName();
    // Race kind 0 drag, 1 circuit, 2 gpslog (anything else: circuit). Empties names (not
    // summaries) and appends one entry per session to both; on a failure what came so far stays
    // and false is returned (true: the device ended its list, or has none).
    bool querySessionList(int raceKind, std::vector<CString>& names,
                          std::vector<CString>* summaries = nullptr);

    // Device-information string 1, kept from one device to the next; it picks the download form.
    CString firmwareVersion() const;
    void setFirmwareVersion(const CString& version);
    CString workFolder() const { return m_strWorkFolder; }

    // Transfers: 1 done, 0 failed. Each stops at its first failure.
    int uploadFile(uint8_t uploadKind, const CString& path);
    int moveFile(const uint8_t* field, size_t length);
    // The flagged images (application, boot loader, font) from the model's folder of the work
    // folder; a flag is cleared once its image is on the device.
    int uploadFirmwareFile(const CString& model, int& application, int& bootLoader, int& font);
    int uploadDevTrackFiles(const CString& trackTag);
    // A user track's local file, named BCN<digits>.BIN, into the device's shared beacon folder.
    int uploadDevUserTrackFile(const CString& path);
    int uploadDevTrackTblVerFiles();
    int uploadAgpsFile();
    int modifyDevName(const CString& name);
    // The session's .BIN, then its .DAT, as prefix + name + extension; progress gets the .BIN
    // file's share received (0 to 1). A file is written under a working name and takes its own
    // name only once whole; a failed download leaves nothing behind.
    int downloadSessFiles(int raceKind, const CString& prefix, const CString& name,
                          std::atomic<double>* progress);
    // The device's UpdateList.csv into the work folder.
    int downloadTrackUpdateList();
    // The errno of the file write on this side that stopped the last download; 0 when it
    // failed on the logger's side or not at all.
    int localWriteError() const { return m_nLocalWriteError.load(); }

    // The folder of the official track maps inside the work folder.
    CString trackMapFolder() const;

private:
    bool sendRequest(const wifiBytes_S& request);
    // One whole reply; a failure drops the connection.
    bool receive(wifiBytes_S& reply, size_t capacity = kWifiMaxReply);
    // The reply to the request just sent, checked for its group and status; logs the common
    // failure texts under `where`.
    bool receiveChecked(const wchar_t* where, uint8_t group, uint8_t expectedStatus, wifiBytes_S& reply);
    void dropConnection();
    // Sends the file's first `size` bytes as chunks, then asks whether the device has it whole.
    void uploadWorker(CString path, uint64_t size);
    int downloadInto(const wchar_t* where, const CString& extension, const wifiBytes_S& request,
                     uint8_t expectedStatus, bool newForm, const CString& localPath,
                     std::atomic<double>* progress);
    int uploadAndMove(const CString& localPath, const wifiBytes_S& field, const wchar_t* where,
                      const wchar_t* uploadFailure, const wchar_t* moveFailure);

    mutable std::recursive_mutex m_mutex;
    std::atomic<devClock_V*> m_pClock;
    std::atomic<int> m_nSocket{-1};
    std::atomic<int> m_nLocalWriteError{0};
    // Read from the options at each connect.
    int m_nReplyWaitMs = 10000;
    int m_nUploadWaitMs = 30000;
    wifilink::ReceiveBuffer_S m_rx;
    // A request waits until then (the device's pause after an upload).
    std::atomic<int64_t> m_nQuietUntilMs{0};
    CString m_strWorkFolder;
    mutable std::mutex m_firmwareMutex;
    CString m_strFirmware;

    // Shared with the upload worker.
    std::atomic<int> m_nUploadDone{0};
    std::mutex m_uploadMutex;
    std::condition_variable m_cvUpload;
    bool m_bWorkerEnded = false;
    bool m_bWorkerLostStream = false;
};
