#pragma once
// The command object of the serial loggers that speak the standard command set (and, attached
// with attachAlt, of the one model that speaks the second dialect). A device operation hands
// it the open port of the link, runs commands and releases it.
//
// Every command is one request/reply exchange: the requester publishes what reply it waits
// for, sends the sentence and polls; the reader thread cuts the port's bytes into sentences
// and completes the request when a sentence fits. The two threads share the request, the
// reply fields and the memory-read state under one mutex; the requester never reads the
// reply before the reader has marked the request done, and a reply for a request that was
// given up finds nothing waiting and is dropped. On a port with a descriptor the requester
// does the reader's work itself while it waits (ReadingTurn_S), so a reply costs no hand-over
// between threads; the reader thread reads whenever no request is waiting.
//
// Every wait goes through the clock it was handed (DevClock.h); some commands wait up to 100 s, so
// callers run them on a worker thread with progress, never on the GUI thread.

#include "DevClock.h"
#include "DeviceCmdCatalogue.h"
#include "DeviceProgress.h"
#include "SentenceFrame.h"
#include "SentenceParser.h"
#include "zqAString.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CFile;
class CSerialPort;
class CDeviceInfo;
class CLogRuleList;
struct AgpsWindow_S;
struct SerialState_S;
struct DevModelEntry_S;

class CDeviceCmd
{
public:
    static constexpr unsigned kFlash4MiB = 4194304;
    static constexpr unsigned kFlash8MiB = 8388608;
    static constexpr int kReaderNapMs = 50;
    // Real milliseconds the reader waits for input before it looks at its stop flag again.
    static constexpr int kReaderWaitMs = 10;
    static constexpr int kHighSpeedPiece = 6;
    static constexpr int kHighSpeedPieceGapMs = 100;
    // One memory read asks for 32 KiB.
    static constexpr unsigned kChunkSize = 32768;

    // Results of every command.
    enum Result
    {
        kOk = 0,
        kNoPort = 1,
        kNoReply = 2,
        kIncomplete = 3, // memory read acknowledged before all its bytes arrived
        kCancelled = 12,
    };

    CDeviceCmd(int vendorType, int portNumber, int baudRate, devClock_V& clock = systemDevClock());
    virtual ~CDeviceCmd();
    CDeviceCmd(const CDeviceCmd&) = delete;
    CDeviceCmd& operator=(const CDeviceCmd&) = delete;

    // Takes the open port and starts the reader. 1 when the port is null or closed or the
    // model id negative (a refused port is closed).
    int attach(std::unique_ptr<CSerialPort> port, int modelId);
    // The same for the second dialect's logger.
    int attachAlt(std::unique_ptr<CSerialPort> port, int modelId);
    // Stops the reader, closes and deletes the port.
    void detach();
    void release();
    bool attached() const { return m_pPort != nullptr; }
    bool altDialect() const { return m_bAlt; }

    // Re-tunes the host side of the port (921600 with RTS/CTS, every other rate XON/XOFF) and
    // restarts the reader; 1 when the port refused or does not run at the rate afterwards (the
    // reader then stays stopped).
    int setPortBaud(int baudRate);
    // The rate the port runs at now; 0 when it cannot tell.
    int portBaud() const;

    int vendorType() const { return m_nVendorType; }
    int portNumber() const { return m_nPortNumber; }
    int baudRate() const { return m_nBaudRate; }
    // The clock of every wait; a new one applies from the next wait on (it must outlive the
    // object).
    devClock_V& clock() const { return *m_pClock.load(std::memory_order_acquire); }
    void setClock(devClock_V& clock) { m_pClock.store(&clock, std::memory_order_release); }
    int modelId() const { return m_nModelId; }
    unsigned flashSize() const { return m_nFlashSize; }
    // Sentences go out in 6-byte pieces while a download runs at a raised rate.
    void setHighSpeed(bool on) { m_bHighSpeed = on; }
    bool highSpeed() const { return m_bHighSpeed; }
    bool inputSeen() const { return m_bInputSeen.load(std::memory_order_acquire); }
    int64_t lastReplyTime() const { return m_nLastReplyTime.load(std::memory_order_acquire); }
    const DevModelEntry_S* modelEntry() const;

    // Frames the body into the sentence buffer; null when it is too long to frame.
    const char* buildSentence(const char* body);
    void sendSentence(const char* sentence);

    // One request/reply exchange for a catalogue row: 0 when a fitting reply came (its fields
    // then in reply()), 2 when none came in time or the logger refused the command (a negative
    // acknowledgement PMTK001,...,0/1/2 ends the wait at once), 1 without port or when the
    // port hung up (the logger was unplugged). tick, when given, is called
    // after every poll with the milliseconds since the first send.
    int request(CmdId id, const char* body, const std::function<void(int64_t)>& tick = {});
    // The fields of the last reply a request took (field 0 the sentence name).
    const std::vector<zqAString_C>& reply() const { return m_reply; }
    // Fields 1 onward joined by ",".
    zqAString_C replyJoined() const;

    // ---- catalogue: one method per command ----
    int queryFlashSize();
    int eraseLogMemory(DeviceProgress_S& progress);
    int restoreDefaults(DeviceProgress_S& progress);
    int setLogging(int resume);
    int queryLogFormat(int& mask);
    int setLogFormat(int mask);
    // Tenths, or kDefaultInterval for the logger's default.
    static constexpr int kDefaultInterval = 99999;
    int setTimeInterval(int tenths);
    int setDistanceInterval(int tenths);
    int setSpeedInterval(int tenths);
    int setLogBySeconds(int tenths);
    int setLogByDistance(int tenths);
    int setLogBySpeed(int tenths);
    int queryTimeInterval(int& tenths);
    int queryDistanceInterval(int& tenths);
    int querySpeedInterval(int& tenths);
    int setRecordMethod(int overwrite);
    int queryRecordMethod(int& method);
    int queryMemoryUsed(int& bytes);
    int queryRecordCount(int& count);
    int queryFlashId(zqAString_C& id);
    int queryFixInterval(int& ms);
    int setFixInterval(int ms);
    int queryFirmware(zqAString_C& text);
    int queryAgpsStatus(AgpsWindow_S& window);
    int clearAgps();
    void hotRestart();
    void coldRestart();
    int querySwitchMode(int& mode);
    int queryIntervalsProprietary(int& timeTenths, int& distanceTenths, int& speedTenths);
    int queryDeviceName(zqAString_C& name);
    int setDeviceName(const char* name);
    int queryVibration(int& on);
    int setVibration(int on);
    int queryBuzzer(int& on);
    int setBuzzer(int on);
    int queryOption5(int& on);
    int setOption5(int on);
    int querySpeedDependentLog(int& on, int& lowKmh, int& highKmh);
    int setSpeedDependentLog(int value);
    int setSpeedThresholds(int lowKmh, int highKmh);
    int writeDatedSchedules(const char* entries);
    int writeWeeklySchedules(const char* entries);
    int queryDatedSchedules(zqAString_C& text);
    int queryWeeklySchedules(zqAString_C& text);
    int querySpeedAlarm(int& speedKmh, int& seconds);
    int setSpeedAlarm(int speedKmh, int seconds);
    int eraseProprietary();
    int queryLogRules(std::vector<zqAString_C>& rules);
    int writeLogRules(const CLogRuleList& rules, int capB, int capV);
    int queryFiveHz770(int& on);
    int setFiveHz770(int on);
    int queryOption770(int& on);
    int setOption770(int on);
    int queryHighRateSwitch(int& on);
    int setHighRateSwitch(int on);
    int resetProprietarySettings();
    struct K2800BSettings_S
    {
        int flags[3] = {0, 0, 0};
        double values[4] = {0, 0, 0, 0};
        int counts[4] = {0, 0, 0, 0};
    };
    int queryK2800BSettings(K2800BSettings_S& out);
    int setK2800BFlag(int which, int value);
    int setK2800BPair(int which, double value, int count);
    int queryK2800BBuzzer(int& buzzer, int& extra);
    int setK2800BBuzzer(int buzzer, int extra);
    int restoreK2800BDefaults();
    // No reply awaited; the logger answers at the new rate after the pause.
    void setDeviceBaud(int baudRate);

    // The body of the rules sentence (without '$').
    static zqAString_C logRulesBody(const CLogRuleList& rules, int capB, int capV, bool alt);
    // 8 MiB or 4 MiB from a flash identifier, per dialect (see the definition).
    static unsigned flashSizeFromId(const char* id, bool alt);

    // ---- settings ----
    int readDeviceConfig(CDeviceInfo& info, DeviceProgress_S& progress);
    int writeDeviceConfig(CDeviceInfo& want, DeviceProgress_S& progress);

    // ---- memory read (the download builds on this) ----
    // Asks for size bytes from address and collects the data replies into chunk(): 0 when
    // all arrived, 3 when the logger acknowledged early, 2 without reply.
    int requestMemory(unsigned address, unsigned size);
    const std::vector<uint8_t>& chunk() const { return m_chunk; }

    // ---- log memory download ----
    // Copies the used part of the logger's flash into the dump (appended in 32 KiB pieces):
    // reads the settings, stops logging, raises the rate where the firmware allows (the port
    // first, the logger once the port has shown it runs at the rate), follows a log that
    // wrapped around, then brings both sides back to the starting rate and resumes logging
    // whatever happened. 0, 1 (no port, the port refused the raised rate, or the logger was
    // unplugged), 2 (a query or a chunk failed or was refused), 12 (cancelled through the
    // progress callback). name receives the logger's name.
    int downloadLogMemory(CFile& dump, CDeviceInfo& info, DeviceProgress_S& progress, zqAString_C& name);
    // The 32 KiB at start (a multiple of 32768) appended to the dump: 0, or 2 when they could
    // not be had. A lost reply costs a re-request of the missing tail, not of the chunk.
    int readMemoryChunk(unsigned start, CFile& dump);
    // The last flash address the first pass reads for that much used memory.
    static unsigned downloadEnd(int memoryUsedBytes, unsigned flashSize);
    // Whether the firmware reads at 460800 (921600) baud.
    static bool supportsHighSpeedDownload(const char* firmwareText);
    // The same for the second dialect: no raised rate, no second pass; the dump starts at
    // flash address 65536.
    int downloadLogMemoryAlt(CFile& dump, CDeviceInfo& info, DeviceProgress_S& progress, zqAString_C& name);
    int readMemoryChunkAlt(unsigned start, CFile& dump);
    // Protocol-time limits of a chunk: the wait for progress before asking again, and how
    // many such asks in a row may bring nothing.
    static constexpr int kChunkWaitMs = 12000;
    static constexpr int kChunkRetries = 10;

    // ---- second dialect ----
    int readDeviceConfigAlt(CDeviceInfo& info, DeviceProgress_S& progress);
    int writeDeviceConfigAlt(CDeviceInfo& want, DeviceProgress_S& progress);
    int eraseLogMemoryAlt(DeviceProgress_S& progress);
    int writeLogRulesAlt(const CLogRuleList& rules, int capB, int capV);
    int setSpeedAlarmAlt(int speedKmh, int seconds);
    int queryAgpsStatusAlt(AgpsWindow_S& window);
    int queryFlashSizeAlt();
    int queryMemoryUsedAlt(int& bytes);
    int queryRecordCountAlt(int& count);
    int resetAlt();
    int requestMemoryAlt(unsigned address, unsigned size);

    // Helpers.
    // Hex digits of either case; any other character counts as 0.
    static int hexToInt(const char* text);
    // Pairs of hex digits into out (room for capacity bytes); an odd last digit is ignored.
    // Gives the number of hex characters used.
    static int hexToBytes(const char* text, uint8_t* out, int capacity);

    // The reader's steps, public for tests that drive the scanner by hand.
    void parseReply();
    int scanSentence();

protected:
    // Every byte to the logger goes through here (one call per piece).
    virtual void writePort(const char* bytes, size_t count);
    // Every line setting of the port goes through here; throws CSerialException when refused.
    virtual void tunePort(const SerialState_S& state);

private:
    int attachDialect(std::unique_ptr<CSerialPort> port, int modelId, bool alt);
    void startReader();
    void stopReader();
    void thread_read();
    // parseReply for the reader thread (requester false) or the requester reading for itself.
    void readInput(bool requester);
    void match(std::vector<zqAString_C>& fields);
    // The bytes of a well-formed data reply into out (room for 2048); -1 for any other sentence.
    static int decodeData(const std::vector<zqAString_C>& fields, uint8_t* out);
    bool matchData(std::vector<zqAString_C>& fields, const uint8_t* data, int decoded);
    int memoryRequest(CmdId id, unsigned address, unsigned size);
    int chunkLoop(CmdId id, unsigned start, CFile& dump);
    struct Pass_S
    {
        int startPercent;
        int span;
        unsigned from;  // first chunk address
        unsigned below; // chunks start below this
        unsigned total; // the percent is startPercent + span * address / total
        unsigned reportTotal;
        unsigned reportBase; // subtracted from the address the callback is told
        bool atLeastOne;
        bool alt;
    };
    int downloadPass(CFile& dump, DeviceProgress_S& progress, const Pass_S& pass);
    // Waits for the reader's next hand-over, or ms of protocol time. While the requester reads
    // for itself (ReadingTurn_S), it reads the port here instead.
    void waitPending(int ms);
    bool requesterReads() const;
    // While one lives, the requester reads the port itself as it waits for its replies and
    // the reader thread stands aside: a reply then needs no hand-over from one thread to the
    // other (a wake-up per exchange, a large part of a fast link's round trip). They nest; a
    // download holds one from start to end, so the reader thread is not woken in between.
    // Only a port with a descriptor to wait on; a stand-in leaves the reading to the reader
    // thread.
    struct ReadingTurn_S
    {
        explicit ReadingTurn_S(CDeviceCmd& cmd);
        ~ReadingTurn_S();
        ReadingTurn_S(const ReadingTurn_S&) = delete;
        ReadingTurn_S& operator=(const ReadingTurn_S&) = delete;
        CDeviceCmd& cmd;
    };
    // The reader's wait for input: returns as soon as bytes arrive.
    void waitInput();
    void readMemoryState(CDeviceInfo& info, int& result);
    // Whether the port hung up (the logger was unplugged): nothing more will come or go.
    bool portGone() const;
    // Switches both sides to the raised rate, the port tried first; false when the port cannot
    // run at it (the logger is then left at the rate it had).
    bool raiseRate(int raised, int back);
    // Both sides back at the starting rate, the logger told at the rate it listens on.
    void restoreRate(int raised, int back);
    // One frame for both dialects' configuration: progress at the start and at the end whatever
    // the result; a write first reads the logger's settings and then sends what the wanted record
    // sets and the logger lacks.
    int readConfig(CDeviceInfo& info, DeviceProgress_S& progress, bool alt);
    int writeConfig(CDeviceInfo& want, DeviceProgress_S& progress, bool alt);
    int readSettings(CDeviceInfo& info, DeviceProgress_S& progress);
    int readSettingsAlt(CDeviceInfo& info, DeviceProgress_S& progress);
    int sendSettings(CDeviceInfo& want, const CDeviceInfo& cur);
    int sendSettingsAlt(CDeviceInfo& want, const CDeviceInfo& cur);
    int writeSpeedAlarm(const CDeviceInfo& want, const CDeviceInfo& cur, bool alt);
    int writeCriteria(CDeviceInfo& want, const CDeviceInfo& cur, bool mz);
    int intField(int index) const;
    void reportProgress(DeviceProgress_S& p, int code);

    int m_nVendorType;
    int m_nPortNumber;
    int m_nBaudRate;
    std::atomic<devClock_V*> m_pClock;
    std::unique_ptr<CSerialPort> m_pPort;
    int m_nModelId = -1;
    unsigned m_nFlashSize = kFlash4MiB;
    bool m_bHighSpeed = false;
    bool m_bAlt = false;
    std::atomic<bool> m_bInputSeen{false};
    std::atomic<bool> m_bStopReader{false};
    std::atomic<int64_t> m_nLastReplyTime{0};
    // The parser and the port's input belong to whoever holds m_readMutex: the reader thread,
    // or the requester while it holds reading turns (their number).
    std::mutex m_readMutex;
    CSentenceParser m_parser;
    bool m_bRequesterParses = false; // under m_readMutex: who runs the parser now
    std::atomic<int> m_nRequesterReads{0};
    std::thread m_reader;
    char m_sentence[kSentenceBufferSize] = {};

    // Shared with the reader, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_pendingChanged;
    enum PendingState
    {
        kIdle = 0,
        kWaiting = 1,
        kDone = 2,
        kDoneIncomplete = 3,
        kRefused = 4, // a negative acknowledgement
    };
    PendingState m_ePending = kIdle;
    const CmdRow_S* m_pPendingRow = nullptr;
    std::vector<zqAString_C> m_replyShared;
    bool m_bMemoryRead = false;
    unsigned m_nChunkStart = 0;
    unsigned m_nChunkLast = 0;
    unsigned m_nNextAddress = 0;
    std::vector<uint8_t> m_chunkShared;

    // The requester's copies, taken when a request completed.
    std::vector<zqAString_C> m_reply;
    std::vector<uint8_t> m_chunk;
};
