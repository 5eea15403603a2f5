#pragma once
// A WiFi logger on 127.0.0.1: it answers the loggers' TCP command table from what the test gave
// it (device-information strings, a name file, session lists with their .BIN/.DAT files, device
// files by path), reassembles uploads into its temporary file, applies moves, and records every
// request it received. It serves one connection at a time on a thread of its own, the next
// once the client has gone.
//
// Faults a test can set per request (group and sub-command): no reply at all, a reply whose
// length says more than it carries, one longer than any packet, one of another group or status,
// a bad start byte, the connection closed instead of a reply, an end at once, or a download
// that sends more than it announced. Replies can be written byte
// by byte or all of one request in one write.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testenv
{
struct SimWifiSession_S
{
    std::string name; // up to 8 characters
    uint16_t bestLap = 1;
    float bestLapSeconds = 0.0f;
    std::optional<std::string> bin;
    std::optional<std::string> dat;
};

enum class SimWifiFault
{
    None,
    Silent,
    LieLength,
    Oversize,
    WrongGroup,
    WrongStatus,
    BadStart,
    Disconnect,
    // One reply with status 3 in place of all (a list that ends before its first entry).
    EndAtOnce,
    // The reply, then nothing more is read from the connection until releaseStall(), which
    // closes it.
    StopsReading,
    // A download announced as one packet, then sent whole (a file request's fault).
    AnnouncesOnePacket,
};

enum class SimWifiDelivery
{
    // One write per packet.
    Whole,
    // One write per byte.
    SplitBytes,
    // Every packet of one request in one write.
    Coalesced,
};

class SimWifiLogger
{
public:
    SimWifiLogger();
    ~SimWifiLogger();
    SimWifiLogger(const SimWifiLogger&) = delete;
    SimWifiLogger& operator=(const SimWifiLogger&) = delete;

    int port() const { return m_nPort; }

    // Each string is sent with its NUL.
    void setInfoStrings(const std::vector<std::string>& strings);
    // The payload after the status byte exactly as given (odd replies).
    void setInfoPayload(const std::string& payload);
    // The device's /CONFIG/DeviceName.txt (a device file a rename replaces); none: the device
    // has no name file.
    void setNameFile(std::optional<std::string> bytes);
    // kindByte 1 drag, 2 circuit, 3 gpslog.
    void addSession(uint8_t kindByte, const SimWifiSession_S& session);
    void setFile(const std::string& devicePath, const std::string& bytes);
    std::optional<std::string> file(const std::string& devicePath) const;
    // Data bytes per download packet (at most 1024).
    void setPacketData(size_t bytes);

    void setFault(uint8_t group, uint8_t subCommand, SimWifiFault fault);
    void setDelivery(SimWifiDelivery delivery);
    // Real time before every reply.
    void setReplyDelayMs(int ms);
    // Off: chunks are not kept among the requests (long uploads).
    void setRecordChunks(bool record);
    // Ends a StopsReading stall by closing its connection.
    void releaseStall();

    struct Upload_S
    {
        int kind = 0;
        std::string content;
    };
    // Every upload the device accepted whole, in order.
    std::vector<Upload_S> uploads() const;
    void clearUploads();
    // Every packet received, whole, in order.
    std::vector<std::string> requests() const;
    // The requests as "GG SS" (group, sub-command in hex), in order.
    std::vector<std::string> commands() const;
    void clearRequests();
    // Waits (real time) until a request of this group and sub-command arrived.
    bool waitForRequest(uint8_t group, uint8_t subCommand, int limitMs = 5000) const;
    // Waits (real time) until at least count requests arrived: those the device answers
    // nothing may still be on their way when the client returns.
    bool waitForRequestCount(size_t count, int limitMs = 5000) const;
    int connections() const;

private:
    struct Pending_S
    {
        std::string bytes;
        bool newForm = true;
        bool active = false;
    };

    void run();
    void serve(int fd);
    // False when the connection is to end.
    bool answer(int fd, std::string_view request);
    struct ReplyWay_S
    {
        SimWifiFault fault = SimWifiFault::None;
        SimWifiDelivery delivery = SimWifiDelivery::Whole;
        int delayMs = 0;
    };
    bool reply(int fd, uint8_t group, const ReplyWay_S& way, std::vector<std::string> packets);
    bool sendBytes(int fd, const std::string& bytes);
    std::string sessionFile(uint8_t kind, uint8_t fileType, const std::string& name, bool& found) const;

    int m_nListen = -1;
    int m_nPort = 0;
    int m_nWake[2] = {-1, -1};
    int m_nRelease[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cvRequest;
    std::string m_infoPayload;
    std::map<uint8_t, std::vector<SimWifiSession_S>> m_sessions;
    std::map<std::string, std::string> m_files;
    size_t m_nPacketData = 1024;
    std::map<int, SimWifiFault> m_faults;
    SimWifiDelivery m_delivery = SimWifiDelivery::Whole;
    int m_nDelayMs = 0;
    bool m_bRecordChunks = true;
    std::vector<Upload_S> m_uploads;
    std::vector<std::string> m_requests;
    int m_nConnections = 0;

    // Upload state of the current connection.
    int m_nUploadKind = 0;
    uint32_t m_nUploadSize = 0;
    uint16_t m_nUploadChunks = 0;
    std::vector<bool> m_received;
    bool m_bChunkFault = false;
    std::string m_upload;
    // The device's temporary file holds the last accepted upload.
    bool m_temp = false;
    Pending_S m_pending;
};
} // namespace testenv
