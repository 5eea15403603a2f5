#pragma once
// A simulated serial logger on a real pseudo-terminal pair. The code under test opens the
// terminal end (path(), or the port number portNumber() registers for it) exactly as it
// opens a USB-serial port; the simulator owns the other end and answers from a table.
//
// The reply table is the contract the device tests extend, one row per query form:
//
//     SimReply_S row;
//     row.request = "PNKV000,NKV";          // a query whose body starts with this text...
//     row.replies = {"PNKV001,NKV_671"};    // ...is answered with these bodies, each framed
//                                           // as $body*XX CR LF with the right checksum
//     sim.addReply(row);
//
// Rows are tried in the order they were added; the first whose request is a prefix of the
// query's body answers it (put a longer, more specific request before a shorter one). A
// query no row fits is only recorded. Each row may also misbehave, to test how its callers
// recover:
//   ignoreFirst      the first n matching queries get no answer (answers the n+1-th on)
//   answerLimit      at most this many queries are answered (0: no limit); later ones go on
//                    to the next row that fits, so "corrupt once, then right" is two rows
//   delayMs          wait this long before answering
//   corruptChecksum  send every reply with a wrong checksum
//   splitBytes       write each reply in pieces of this many bytes, splitGapMs apart
//   raw              send these bytes exactly (garbage, broken framing) instead of replies
// A row with neither replies nor raw bytes lets the catalogue answer (with ignoreFirst: the
// catalogue answers from the n+1-th query on).
// Every query received is kept (queries(), queryCount()), with its checksum verdict.
//
// With enableCatalogue() the simulator also speaks the loggers' whole command catalogue (the
// table in SimLogger.cpp, tried after the rows added by hand): a query of a read command is
// answered with the logger's current setting, a query of a write command stores its values
// and is acknowledged, and a query with the wrong number of fields gets no answer. The
// settings start at plain defaults and can be set and read by key (setSetting, setting).
//
// Like a receiver, the simulator talks without being asked: a fix (GPGGA and GPRMC) every
// 100 ms from the start, between and inside its answers (between two sentences, never inside
// one), except while nobody reads the terminal. setChatter changes it; a test that needs a
// silent line builds the simulator with SimChatter::Off. It also sends unsolicited bytes on
// request (sendRaw, sendSentence).
//
// The logger listens at one rate (115200 until $PMTK182,14,<rate> tells it another) and hears
// a query only when the terminal is set to that rate (a pty carries bytes at any rate, so its
// termios speed stands for the line's): a query at another rate is recorded as not heard
// (SimQuery_S::heard) and neither answered nor acted on, and nothing is sent meanwhile.
// loggerBaud() tells the rate it listens at. setPacing spaces everything it sends as the
// line would at that rate (10 bits a byte).
//
// A row with refuse set answers with the receiver's negative acknowledgement of the query,
// PMTK001,<command>[,<sub-command>],<flag> (1 unsupported, 2 failed; negativeAck).
//
// Unplugging: unplug() closes the terminal pair at once; unplugAt makes the n-th query that
// begins with a prefix get only the first bytes of its answer before the terminal closes.
// The code under test then finds its port hung up, and the path gone.
//
// Log memory: with setMemoryImage the memory-read query $PMTK182,7,<address>,<size> (hex) is
// answered from the image with data sentences PMTK182,8,<address>,<2048 bytes as hex> and
// then the acknowledgement PMTK001,182,7,3; the second dialect's $PNKV182,7 gets 128-byte
// PNKV182,8 sentences and no acknowledgement. dropDataReply and acknowledgeEarly make one
// read go wrong. Bytes beyond the image read as 0xFF (erased flash).
//
// Assisted-GPS upload: $PMTK253,1,<rate> switches the simulator to binary packets (0x04 0x24,
// length, command, data, XOR, CR LF). Each EPO data packet (command 722) with a right checksum
// is acknowledged (command 2) and its three records kept (epoRecords); the return-to-NMEA
// packet (command 253) switches back to sentences. Every packet is kept as received.
//
// Holding an answer: after holdAnswerTo(prefix) the next query that begins with it waits for
// releaseAnswer() (at most 30 s) before it is answered. The simulator is at work meanwhile, so
// the device clock stands still: a test can make an operation last until the test's own event
// (a GUI timer's tick) has happened, without a time-out cutting it short.
//
// Block-reading logger: with setBlockImage the plain request "$LOG_DATA_READ,<i>,<i>" CR LF
// is answered with block i of the image (65536 bytes) and 4 trailing bytes.

#include "DevClock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimReply_S
{
    std::string request;
    std::vector<std::string> replies;
    int ignoreFirst = 0;
    int answerLimit = 0;
    int delayMs = 0;
    bool corruptChecksum = false;
    int splitBytes = 0;
    int splitGapMs = 0;
    std::string raw;
    // 0..2: answer with the negative acknowledgement with this flag instead (-1: none).
    int refuse = -1;
};

// One query form of the catalogue.
struct SimCatalogueRow_S
{
    // The exact body, or a prefix ending in ',' after which the query carries values.
    const char* request;
    // Setting keys (comma separated) the values after a prefix are stored under, in order;
    // "*" stores the whole rest under the following key (texts with commas). Null: none.
    const char* store;
    // The number of fields the query must have (0: any).
    int queryFields;
    // The reply body; ${key} stands for a setting. Null: nothing is answered.
    const char* reply;
};

struct SimQuery_S
{
    std::string body;
    bool checksumOk;
    // False when it came at a rate the logger was not listening at.
    bool heard = true;
};

enum class SimChatter
{
    On,
    Off,
};

class CSimLogger
{
public:
    explicit CSimLogger(SimChatter chatter = SimChatter::On);
    ~CSimLogger();
    CSimLogger(const CSimLogger&) = delete;
    CSimLogger& operator=(const CSimLogger&) = delete;

    // The terminal end the code under test opens.
    const std::string& path() const { return m_path; }
    // Whether a request waits to be read or an answer is being written (outside the pauses a
    // test asked for).
    bool atWork() const;
    // A port number for that path in the port registry (given on first use).
    int portNumber();

    void addReply(const SimReply_S& row);
    // The usual identification row: answers the identification query with the model text.
    void addIdentity(const std::string& modelText, int ignoreFirst = 0);
    void clearReplies();

    void sendRaw(const std::string& bytes);
    void sendSentence(const std::string& body);
    // A sentence (its body) sent every periodMs instead of the fix, 0 to stop.
    void setChatter(const std::string& body, int periodMs);
    // The bodies of the fix the simulator sends unasked.
    static const std::vector<std::string>& fixSentences();

    void enableCatalogue();
    void setSetting(const std::string& key, const std::string& value);
    std::string setting(const std::string& key) const;
    static const std::vector<SimCatalogueRow_S>& catalogue();

    std::vector<SimQuery_S> queries() const;
    // The bodies received, in order (the log of what was written to the logger).
    std::vector<std::string> written() const;
    void clearQueries();

    // How many queries began with the prefix.
    int queryCount(const std::string& prefix) const;

    // $body*XX CR LF.
    static std::string frame(const std::string& body, bool corruptChecksum = false);
    // The receiver's negative acknowledgement of the query's body (its flag 0..2).
    static std::string negativeAck(const std::string& query, int flag);

    // The rate the logger listens at.
    int loggerBaud() const;
    // Everything sent is spaced as the line would carry it at loggerBaud().
    void setPacing(bool on);

    // ---- unplugging ----
    void unplug();
    // The nth query (from 1) beginning with prefix gets only bytes bytes of its answer, then
    // the terminal closes.
    void unplugAt(const std::string& prefix, int nth, size_t bytes);
    bool unplugged() const { return m_bUnplugged.load(); }

    // The rate the code under test set on its end of the terminal (a pty carries bytes at any
    // rate, so only the setting shows a switch).
    int baudRate() const;

    // ---- log memory ----
    void setMemoryImage(std::vector<uint8_t> image);
    // The n-th data sentence from now on (0: the next) is left out, once.
    void dropDataReply(int n);
    // The next memory read is acknowledged after only this many data sentences, once.
    void acknowledgeEarly(int sentences);
    // The framed data sentences a standard memory read of that range is answered with.
    std::string dataSentences(unsigned address, unsigned size);
    // Sends what a standard memory read of that range is answered with (its data sentences and
    // the acknowledgement), put together and written exactly as an answer to the query is.
    void sendMemory(unsigned address, unsigned size);

    // ---- assisted-GPS binary mode ----
    // Only the first n data packets are acknowledged (negative: all).
    void setEpoAckLimit(int n);
    std::vector<uint8_t> epoRecords() const;
    std::vector<std::vector<uint8_t>> binaryPackets() const;
    bool binaryMode() const { return m_bBinary.load(); }

    // ---- holding an answer ----
    void holdAnswerTo(const std::string& prefix);
    void releaseAnswer();
    // A query is being held.
    bool holding() const;

    // ---- block-reading logger ----
    void setBlockImage(std::vector<uint8_t> image);
    // Requests for this block get no answer (negative: none).
    void setBlockSilent(int block);

private:
    // Pieces of an answer shared with the cache, so a memory read's 66 KB are not copied.
    using Pieces = std::vector<std::shared_ptr<const std::string>>;

    void thread_serve();
    void onQuery(const std::string& body, bool checksumOk);
    void writeAll(const std::string& bytes, int splitBytes, int splitGapMs);
    void writePieces(const Pieces& pieces);
    // Writes, under m_writeMutex, paced when asked; false once the terminal is gone.
    bool writeLocked(const char* data, size_t size);
    // The chatter bytes when they are due, else empty; unless the simulator is answering a
    // query, also empty while the last ones are still unread.
    std::string dueChatter(bool answering);
    // Writes the first bytes of the answer, then closes the terminal (serve thread).
    void writeCut(const Pieces& pieces, size_t bytes);
    void closeTerminal();
    // Sleeps a pause the test asked for; protocol time runs meanwhile.
    void pause(int ms);
    // The catalogue's answer to the query; false when no row fits.
    bool catalogueReply(const std::string& body, std::string& reply);
    // The answer to a memory read from the image; false when the query is none.
    bool memoryReply(const std::string& body, Pieces& reply);
    bool blockReply(const std::string& body, std::string& reply);
    void onBinaryByte(uint8_t b);
    uint8_t imageByte(size_t address) const;
    // The framed data sentence of the 2048 bytes at the address, built once.
    const std::shared_ptr<const std::string>& dataSentenceLocked(unsigned address);

    std::atomic<int> m_master{-1};
    std::atomic<int> m_slave{-1};
    int m_nLinkSlot = -1;
    std::string m_path;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    struct Row
    {
        SimReply_S reply;
        int seen = 0;
        int answered = 0;
    };
    std::vector<Row> m_rows;
    std::vector<SimQuery_S> m_queries;
    bool m_bCatalogue = false;
    std::map<std::string, std::string> m_settings;
    std::vector<std::string> m_chatter;
    int m_nChatterMs = 0;
    int64_t m_nLastChatterMs = 0;
    int m_nLoggerBaud = 115200;
    std::string m_unplugPrefix;
    int m_nUnplugNth = 0;
    size_t m_nUnplugBytes = 0;
    std::atomic<bool> m_bUnplugRequest{false};
    std::atomic<bool> m_bUnplugged{false};
    std::atomic<bool> m_bServing{false};
    std::atomic<bool> m_bPausing{false};
    // When the last answer was written (real milliseconds), 0 once the far end has read it.
    mutable std::atomic<int64_t> m_nAnsweredAtMs{0};
    static constexpr int64_t kAnswerHoldMs = 1000;
    static constexpr int64_t kChatterSlackMs = 20;
    std::atomic<bool> m_bPacing{false};
    std::mutex m_writeMutex;

    std::vector<uint8_t> m_memory;
    std::map<unsigned, std::shared_ptr<const std::string>> m_dataCache; // by address
    int m_nDropData = -1;
    int m_nEarlyAck = -1;
    std::atomic<bool> m_bBinary{false};
    std::vector<uint8_t> m_packet; // the binary packet being received (serve thread)
    std::vector<std::vector<uint8_t>> m_packets;
    std::vector<uint8_t> m_epoRecords;
    int m_nEpoAckLimit = -1;
    int m_nEpoAcked = 0;
    std::string m_holdPrefix;
    bool m_bHolding = false;
    std::condition_variable m_holdCv;
    std::vector<uint8_t> m_blocks;
    int m_nSilentBlock = -1;
};

// Protocol time that runs `factor` times faster than real time, for every wait of the logger
// conversations (handed to the objects that wait). Waits of seconds then take milliseconds while
// the simulator still answers in real time; while a simulator of this process is at work the
// clock stands still, so a loaded machine slows a conversation down but never cuts it short.
class CScaledDevClock : public devClock_V
{
public:
    explicit CScaledDevClock(int factor) : m_nFactor(factor) {}
    int64_t nowMs() override;
    void sleepMs(int ms) override;
    // Moves protocol time on at once: a wait the test knows will not be answered ends now
    // instead of after its whole length.
    void skipMs(int64_t ms);

private:
    int m_nFactor;
    std::mutex m_mutex;
    int64_t m_nLastMs = -1;
    // Real time during which a simulator was at work: it does not count.
    int64_t m_nHeldMs = 0;
    int64_t m_nSkippedMs = 0;
};

class CSerialPort;

namespace devtest
{
// A port of the code under test opened on the simulator's terminal end at 115200.
std::unique_ptr<CSerialPort> openSimPort(const CSimLogger& sim);
} // namespace devtest
